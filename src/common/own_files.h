// The files a run makes beside the user's (repair's work files, copies and
// scratch files) take names that no other run and no user's file holds:
// <stem>.<run>-<proof>.tmp, where run is the id of the process that made
// the file and a hash of its start time, and proof a hash of the name up to
// it and of the very file's volume and index. A copy of such a file, or a
// user's file given such a name, is another file with another index, so a
// name alone never makes a file trelka's; and a file whose process still
// runs belongs to that run, whatever else the name says.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

// A new file, read and write, named after stem as above; path receives the
// name. Where the system makes unnamed files (Linux) it appears under that
// name at once; elsewhere it is made under a name of this run ending in
// ".new" and renamed. Nothing that is already at a name is opened, cut or
// replaced. On failure a closed file with the error recorded, nothing left
// behind, and path the name that could not be made.
platform::File create_own_file(std::u16string_view stem, std::u16string& path);

// A new file, read and write, that the system deletes when it is closed or
// the process ends: unnamed in stem's folder where the system allows, else
// named stem + "." + run + ".tmp" (Linux: unlinked at once). path receives
// that name, or is empty when the file never had one.
platform::File create_own_scratch(std::u16string_view stem, std::u16string& path);

// Whether rest, what follows a stem in a file name, is ".<run>-<proof>.tmp".
bool is_own_suffix(std::u16string_view rest);

// Whether the entry at path is a file that a run which has ended made under
// this name: a file, not a link; its name of the form; the proof that of
// this file; its process gone (not merely unknown to this user).
bool is_dead_runs_file(std::u16string_view path);
