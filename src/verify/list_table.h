// The table that list prints for a set of either format: the file count and
// heading, one row per input file, and the counts and verdict under it.
#pragma once

#include <cstdint>
#include <string_view>

// "Input File count" and the heading; show_hashes from /h.
void print_list_heading(uint64_t file_count, bool show_hashes);
// A file the set does not describe.
void print_unknown_row(bool show_hashes);
// A described file; md5 (16 bytes) is shown for a file with content.
void print_file_row(std::u16string_view name, int64_t size, uint64_t slices, const uint8_t* md5,
                    bool show_hashes);
// The slice and block counts and the verdict; complete is false when some
// file had an unknown row.
void print_list_end(uint64_t slice_count, uint64_t source_count, bool complete);
