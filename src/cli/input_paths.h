// Checks shared by the file list and the command-line arguments that name
// input files relative to the base directory.
#pragma once

#include <string>
#include <string_view>

// True for a name that path_kind takes as plain but whose text is not the
// file's own relative name: it has an empty, "." or ".." component ("/",
// "..", "sub/..", "a//b"; a trailing separator is not one). Such a name is
// resolved and checked against the base directory like any other path, or
// it could name the base itself or a folder outside it.
bool needs_resolving(std::u16string_view name);

// The full path of text (at most limit characters) into full, when it lies
// inside the base directory and is not the base itself. 0, or 1 after
// printing "filename is invalid" or "out of base-directory" with shown.
int full_path_in_base(std::u16string_view text, int limit, std::u16string_view shown,
                      std::u16string& full);
