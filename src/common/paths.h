// Paths and file names: the full (long-path) form, classification, splitting
// and the recovery-file name rules. Pure text work except full_path.
//
// Inside the program the separator is platform::kSeparator. Windows also
// accepts '/' wherever a separator is looked for; on Linux a backslash is an
// ordinary character of a name.
#pragma once

#include <string>
#include <string_view>

bool is_separator(char16_t c);

// "Is this the same file": ASCII case ignored on Windows, exact on Linux.
bool names_equal(std::u16string_view a, std::u16string_view b);
// The order that goes with names_equal: names equal by it compare 0, and
// the names that begin with a given text follow one another.
int compare_names(std::u16string_view a, std::u16string_view b);
// Ordering with ASCII letters folded to lower case, on every platform.
int compare_ignore_case(std::u16string_view a, std::u16string_view b);
bool ends_with_ignore_case(std::u16string_view text, std::u16string_view suffix);
// The base-directory prefix test: does path begin with dir (same-file rule)?
bool starts_with_dir(std::u16string_view path, std::u16string_view dir);

// The full path of path in the form every open uses, written to out. Its
// length, or -1 when it does not fit limit characters (terminator included)
// or cannot be resolved; on Windows also when it holds '"', '<', '>', '|' or
// a component ending in a dot ('*' and '?' pass for input patterns).
// Windows: "\\?\" in front ("\\?\UNC\" for a network path); Linux: no prefix.
int full_path(std::u16string& out, int limit, std::u16string_view path);
// The path as messages show it: without the long-path prefix.
std::u16string_view display_path(std::u16string_view path);
// 0 a plain relative name, 1 absolute, 2 relative with "." or ".." parts.
int path_kind(std::u16string_view path);
// Position of the last component; a trailing separator stays with it.
size_t file_name_part(std::u16string_view path);
void copy_file_name(std::u16string_view path, std::u16string& out);
// Everything up to and including the last separator (a trailing one not
// counted), or empty.
void dir_part(std::u16string_view path, std::u16string& out);
void to_backslashes(std::u16string& path);   // every '/' becomes '\'
void to_slashes(std::u16string& path);       // every '\' becomes '/'
// True when text begins with a recovery-file number: ".vol" (any case),
// then digits with exactly one of '+', '-', '_' (.vol12+34, .vol_07).
bool is_volume_suffix(std::u16string_view text);
// Stem and extension of a recovery-set file name: a.vol00+10.pa3 gives a
// and .pa3, a.par2 gives a and .par2, a.vol3+4 gives a and no extension.
void split_recovery_name(std::u16string_view path, std::u16string& stem,
                         std::u16string& extension);
// 0 when the directory parts of p and q are the same folder, else the sign
// of their difference (the shorter directory part is the smaller).
int compare_directories(std::u16string_view p, std::u16string_view q);
// The stem of an input file's work files during repair (see own_files.h):
// the path followed by kWorkStemEnd.
inline constexpr std::u16string_view kWorkStemEnd = u"_par";
void work_file_stem(std::u16string_view path, std::u16string& out);
