// Which files of an input file's folder may hold its slices under a name
// that resembles its own: numbered pieces (movie.avi.001, movie.002.avi),
// marked copies (movie.part.avi), and names whose letters outside ASCII
// another system mangled (caf_.txt for café.txt).
#pragma once

#include <string>
#include <string_view>

// The wildcard pattern of the first listing: the name without its short
// extension, '*', the extension and '*' (movie.avi gives movie*.avi*, data
// gives data*).
std::u16string similar_name_pattern(std::u16string_view name);
// The pattern of the second listing, for a name with characters from U+0080
// on: each run of them becomes one '*' (café.txt gives caf*.txt*). False
// when the name has none, or too many for a path of path_length characters.
bool wide_char_pattern(std::u16string_view name, size_t path_length, std::u16string& pattern);
// Whether the found name (without folders) counts as similar to the input
// file's name (without folders). The same name is not similar.
bool is_similar_name(std::u16string_view found, std::u16string_view name);
