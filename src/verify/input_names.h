// Whether a file found on disk is taken by an input file of the set, so
// that the searches for copies and lost slices pass it over.
#pragma once

#include <string_view>

class NameIndex;

// Mode bits of is_input_name.
inline constexpr int kTakenByWorkFile = 1;   // also the name of a work file of an input
inline constexpr int kTakenByPiece = 2;      // also an input name + '.' or '_' and more
inline constexpr int kTakenByPrefix = 4;     // also the beginning of a longer input name

// True when the relative name is the name of an entry of the name table
// (names indexes it), or, by the mode bits, a name derived from one. Names
// compare by the platform's same-file rule.
bool is_input_name(const NameIndex& names, std::u16string_view name, int mode);
