// Conversions between the program's UTF-16 text and the bytes that go to the
// console or into recovery files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr size_t kTextBufferBytes = 3072;   // converted text, terminator included
inline constexpr size_t kWideNameChars = 1024;     // wide names, terminator included

// Text in the console code page; 0, or 1 when it cannot be converted without
// a look-alike or does not fit (out then holds "cannot encode").
int to_console(std::u16string_view text, std::string& out, uint32_t code_page);
// UTF-8 with unpaired surrogates written as U+FFFD; 0, or 1 when it does not
// fit (out then empty).
int to_utf8(std::u16string_view text, std::string& out);
// Bytes of the UTF-8 form that to_utf8 writes.
size_t utf8_length(std::u16string_view text);
// 0, or 1 when the bytes are not UTF-8 or need more than 1023 characters
// (out then holds "filename is too long").
int utf8_to_wide(std::string_view utf8, std::u16string& out);
// 0 valid; 1 a byte that never occurs in UTF-8; 2 a broken sequence.
// Text that ends inside a sequence counts as valid.
int check_utf8(std::string_view bytes);
