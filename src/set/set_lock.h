// One writer per recovery set. Create and repair hold a lock on every file
// of the set they name, found by its name in the set's folder, so a second
// writer of the same set refuses whichever of its files, path or link it
// names; readers (verify, list) take no lock and are never held back. Create
// writes the files of a new set under names of its own run (the final name,
// ".", the run's token, ".tmp") and moves each into place when the whole set
// is written, keeping its lock, so its files are held from their first
// moment on. The locks go with the process however it ends.
//
// A file under such a temporary name ends with a creator packet from its
// first moment on (create writes one first); that, and nothing but that,
// tells what a killed create left behind from a user's file of a look-alike
// name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/run_status.h"
#include "platform/platform.h"

struct held_set_file {
  std::u16string path;
  platform::File file;
};

struct set_lock {
  std::vector<held_set_file> files;
};

// Holds every file of the set that recovery_path names (the files of its
// folder whose names give the same stem and extension) and removes what a
// killed create left under temporary names of those files; the temporary
// files of this run's token `own` are its own and passed over. An error
// after "recovery set is in use, %s" (naming the file another run holds).
run_status lock_recovery_set(std::u16string_view recovery_path, std::u16string_view own,
                             set_lock& lock);

// Gives up the hold on the file at path, before a new file takes its name.
void release_set_file(set_lock& lock, std::u16string_view path);

// A token no other run has: the process number and the time it was asked.
std::u16string run_token();
// The name a file of a new set is written under until the set is complete.
std::u16string temporary_path(std::u16string_view path, std::u16string_view token);

// Writes a creator packet at the file's current position (the start of a
// new file): the mark of a file of a set from its first moment on.
bool put_creator_mark(platform::File& file);
// The file ends with a creator packet of this program.
bool ends_with_creator_packet(platform::File& file);
