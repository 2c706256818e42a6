// The input tree that the Windows tests protect, and file access that works
// beyond 260 characters (through the long-path prefix on Windows).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sample_tree {

// Names outside any one code page, a folder two deep, an empty file and an
// empty folder. Relative names with '/' between folders, and their bytes.
const std::map<std::u16string, std::string>& files();
inline constexpr std::u16string_view kEmptyFolder = u"\u043F\u0443\u0441\u0442\u043E";
// Writes the tree into dir, which need not exist yet.
void write(const std::filesystem::path& dir);
// Damages the files that write() made in every way a repair meets: one
// deleted, bytes of another changed, a third cut short. A set made with ten
// recovery blocks or more repairs it.
void damage(const std::filesystem::path& dir);
// The arguments that name the whole tree (a file, a folder, the empty
// folder), each after the prefix.
std::vector<std::u16string> inputs(std::u16string_view prefix = u"");

// Bytes that repeat nowhere, the same for the same seed.
std::string random_bytes(size_t size, uint64_t seed);

// An absolute path as the system takes it at any length.
std::u16string system_path(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);
std::string read_file(const std::filesystem::path& path);
// The files under dir (not the folders) by relative name with '/' between
// folders, alone or with their bytes.
std::vector<std::u16string> names_under(const std::filesystem::path& dir);
std::map<std::u16string, std::string> files_under(const std::filesystem::path& dir);
// Removes dir with everything in it, read-only files too.
void remove_tree(const std::filesystem::path& dir);

}  // namespace sample_tree
