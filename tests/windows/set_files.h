// The files of a recovery set that a test made, and the part of trelka's
// output that does not depend on where it ran.
#pragma once

#include <filesystem>
#include <map>
#include <string>

using SetFiles = std::map<std::u16string, std::string>;   // name -> bytes

// The files under dir that are not files of the sample tree.
SetFiles set_files(const std::filesystem::path& dir);
// The same names with the same bytes; a difference is named, not printed.
void expect_same_set(const SetFiles& actual, const SetFiles& expected);
// Every file of the sample tree under dir with its bytes, and besides them
// only the files of the set, unchanged: no work file, scratch file or backup.
void expect_tree_repaired(const std::filesystem::path& dir, const SetFiles& set);
// What trelka printed after its run settings, which show folders and the
// machine it ran on.
std::string after_settings(const std::string& output);
