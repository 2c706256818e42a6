// Gathering the input files of create and trial into the name table, with
// the input file count, the total size and the split-size reset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/run_status.h"

class NameIndex;
struct create_plan;

// True for a pattern: the text holds "*" or "?".
inline bool has_wildcard(std::u16string_view text) { return text.find_first_of(u"*?") != text.npos; }

// Longest text of a list line in bytes; a longer line is read in pieces.
inline constexpr size_t kListLineBytes = 3071;

// Adds the files and folders named in a list file, one per line, in the
// given code page (UTF-8 for /fu, the OEM page for /f). A folder is recorded
// as a folder entry, not searched. known indexes the name table and grows
// with it. An error after printing the message.
run_status read_file_list(create_plan& plan, NameIndex& known, std::u16string_view list_path,
                          uint32_t code_page);

// Adds what path names: path holds base_dir followed by a relative name or
// pattern, dir_len is the position after its directory part. A path ending
// in a separator records that folder alone; otherwise the matching files are
// added and matching folders (unless files_only) searched recursively, an
// empty folder becoming a folder entry. Links to folders are not followed.
// found grows by the names matched, whether new or held before. known
// indexes the name table and grows with it. path is used as the working
// buffer. An error after printing the message.
run_status search_files(create_plan& plan, NameIndex& known, std::u16string& path,
                        size_t dir_len, bool files_only, int64_t& found);

// Input files that carry the name of the index file (unless no_index) or of
// a recovery file of the set: Windows refuses them; Linux, where a shell's
// "*" names the set's own files too when create runs again, takes them out
// of the name table with a note. An error after printing the message.
run_status check_name_collision(create_plan& plan, bool no_index);
