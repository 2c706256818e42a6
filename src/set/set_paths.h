// The paths of an input file of the set, all below the base directory.
#pragma once

#include <cstdint>
#include <string>

struct recovery_set;

// Base directory + the file's name.
std::u16string input_path(const recovery_set& set, int32_t file);
// Repair's work file of the input file made in this run, or empty.
const std::u16string& work_path(const recovery_set& set, int32_t file);
// Base directory + the name of the complete copy found elsewhere.
std::u16string found_path(const recovery_set& set, int32_t file);
// Whether a folder above the file (or above the folder of a folder entry)
// is a symbolic link, so that its path leads wherever the link does.
bool behind_linked_folder(const recovery_set& set, int32_t file);
