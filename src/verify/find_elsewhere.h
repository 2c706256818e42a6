// Looking for an input file elsewhere in the base directory: a complete
// copy under another name or in another folder, or an empty file or folder
// of the same name in another folder. Only the base directory's tree is
// searched; folders reached through symbolic links are not entered and
// links are not taken, so nothing outside it is read or later moved.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct recovery_set;

// Searches dir (a folder of the base directory, ending in a separator) and
// its subfolders, depth first, for a file of input file `file`'s size that
// passes its full check; PAR files and names taken by input files (or
// their work files) are passed over. 1 found (name receives its name
// relative to the base directory, and the cache learns where it is), 0 not
// found, 2 cancelled.
int find_complete_copy(std::u16string_view dir, int32_t file, recovery_set& set,
                       std::u16string& name);
// Where the cache says a complete copy was found before, if it is still
// there unchanged; else find_complete_copy over the whole base directory.
int locate_complete_copy(int32_t file, recovery_set& set, std::u16string& name);

// Searches dir and its subfolders for an entry named like input entry
// `file` (of size 0): with folder set a folder (one that does not hold the
// recovery file and is no input folder's beginning), else an empty file
// whose name no input file takes. kFolderMoved or kFileMoved (name
// receives its name relative to the base directory, a folder's with its
// trailing separator), or 0.
int find_empty_entry(std::u16string_view dir, bool folder, int32_t file, const recovery_set& set,
                     std::u16string& name);
