// Storing recovery symbols as 16-bit words. A symbol is 0..65536; 65536 does
// not fit, so every group of every recovery block has a replace value V that
// stands for it, chosen so that no ordinary word of the group equals V.
//
// V starts at 0xFFFF while the group's symbols are stored in word order; an
// ordinary symbol equal to V moves V down to the next value not yet stored
// and the escapes written so far follow it. The V that results is always the
// largest 16-bit value that no ordinary word of the group holds, which lets
// the block coder store a whole group at once with the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "field/gf.h"

// Stores the symbols of one word position of `count` recovery blocks: block
// j's words start at out + j * part_words, the word goes to index `word`, the
// current group of the part starts at index group_start, and values[j] is
// block j's replace value for that group (0xFFFF before its first word).
void store_recovery_symbols(uint16_t* out, const gf_elem* symbols, uint32_t count,
                            size_t part_words, size_t word, size_t group_start,
                            uint16_t* values);

// The words of one group (or of the part of a group held in memory) of one
// block, written as low 16 bits with bit i of `escapes` (LSB first, starting
// at bit first_bit) set where the symbol was 65536. Writes the replace value
// into every escape and returns it.
uint16_t store_group_words(uint16_t* words, size_t count, const uint32_t* escapes,
                           size_t first_bit);

// A group that was stored in several parts, each with its own replace value
// (parts of part_words words, the last one shorter). Finds the group's value:
// the smallest of the parts' values, lowered while an ordinary word of any
// part equals it, and rewrites every escape to it. Returns false when all
// parts had the same value (nothing changes).
bool reconcile_split_group(uint16_t* words, size_t count, size_t part_words,
                           const uint16_t* part_values, uint16_t& value);
