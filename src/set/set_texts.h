// Text that a recovery set carries for people: the creator and the comment,
// and how text from packets is made safe to print.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Keeps the first creator text met (at most 127 bytes).
void keep_creator(std::string& creator, const uint8_t* text, size_t length);
// Keeps the first comment met: at most 383 bytes of UTF-8, cut back to a
// whole character. A comment that is not UTF-8 is not kept.
void keep_comment(std::u16string& comment, const uint8_t* text, size_t length);
// "Creator : %s" and "Comment : %s", with control characters as spaces.
void print_set_texts(std::string& creator, std::u16string& comment);
// Control characters (C0, DEL, C1) become spaces, so that text from a packet
// can neither steer the console nor forge lines that front ends read.
void blank_controls(std::u16string& text);
