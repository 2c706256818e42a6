/*
 * Writes, damages, lists and removes the sample tree, with every file call going through
 * system_path so the same code reaches folders beyond 260 characters on Windows. write() lays out
 * files() and the empty folder, damage() spoils three of those files in fixed ways, and
 * names_under and files_under walk a folder back into relative names and bytes for comparison with
 * files(). Missing parent folders are made on the way by write_file, and remove_tree clears
 * read-only before deleting.
 */
#include "windows/sample_tree.h"

#include <random>

#include "platform/platform.h"

namespace sample_tree {

namespace {

// Makes the folder and those above it.
void make_folders(const std::filesystem::path& dir) {
  // A root is its own parent, so the recursion stops there.
  if (dir == dir.parent_path()) return;
  platform::FileInfo info;
  // Any existing entry ends the climb, so folders are made top-down from the first missing one
  // only.
  if (platform::file_info(system_path(dir), info)) return;
  make_folders(dir.parent_path());
  platform::make_directory(system_path(dir));
}

void collect(const std::filesystem::path& dir, const std::u16string& prefix,
             std::vector<std::u16string>& out) {
  std::vector<platform::DirEntry> entries;
  // Names are joined with '/' whatever the system separator, matching the keys of files(); an
  // empty folder adds nothing, so only files are listed.
  platform::list_directory(system_path(dir), u"*", entries);
  for (const platform::DirEntry& entry : entries) {
    if (entry.is_directory) {
      collect(dir / entry.name, prefix + entry.name + u'/', out);
    } else {
      out.push_back(prefix + entry.name);
    }
  }
}

}  // namespace

std::string random_bytes(size_t size, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::string bytes(size, '\0');
  // Each draw yields 64 bits and the cast keeps the low byte; mt19937_64 is fully specified by the
  // standard, so a seed always gives the same bytes.
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

const std::map<std::u16string, std::string>& files() {
  static const std::map<std::u16string, std::string> tree = {
      {u"\u0101\u65E5.bin", random_bytes(100000, 1)},
      {u"\u0416\u0443\u043A/a.txt", std::string(5000, 'x')},
      {u"\u0416\u0443\u043A/\u65E5\u672C/z.txt", "hello"},
      {u"\u0416\u0443\u043A/zero", ""},
  };
  return tree;
}

void write(const std::filesystem::path& dir) {
  for (const auto& [name, bytes] : files()) write_file(dir / name, bytes);
  // The empty folder holds no file, so writing files alone would never create it.
  make_folders(dir / kEmptyFolder);
}

void damage(const std::filesystem::path& dir) {
  // Deletes one file, then replaces 300 bytes at offset 40000 of the 100000-byte file with seed-7
  // bytes (its size is unchanged), then cuts the 5000-byte file to 3000.
  platform::delete_file(system_path(dir / u"\u0416\u0443\u043A/\u65E5\u672C/z.txt"));
  const std::filesystem::path changed = dir / u"\u0101\u65E5.bin";
  std::string bytes = read_file(changed);
  bytes.replace(40000, 300, random_bytes(300, 7));
  write_file(changed, bytes);
  const std::filesystem::path cut = dir / u"\u0416\u0443\u043A/a.txt";
  write_file(cut, read_file(cut).substr(0, 3000));
}

std::vector<std::u16string> inputs(std::u16string_view prefix) {
  std::vector<std::u16string> args;
  for (std::u16string_view name : {std::u16string_view(u"\u0101\u65E5.bin"),
                                   std::u16string_view(u"\u0416\u0443\u043A"), kEmptyFolder}) {
    // With prefix u"..\\", for example, each argument becomes "..\\" followed by the name.
    args.push_back(std::u16string(prefix) + std::u16string(name));
  }
  return args;
}

std::u16string system_path(const std::filesystem::path& path) {
  // The copy is needed because make_preferred changes its path; on Windows it turns the '/' of
  // names from files() into '\\', which the long-path prefix requires.
  std::u16string text = std::filesystem::path(path).make_preferred().u16string();
  // A path that already carries the prefix is left as it is, so passing a system path back in is
  // harmless.
  if (platform::kWindows && !text.starts_with(u"\\\\?\\")) text.insert(0, u"\\\\?\\");
  return text;
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  make_folders(path.parent_path());
  platform::File file;
  // A file that cannot be opened is left unwritten without any report.
  if (file.open(system_path(path), platform::OpenMode::create_always)) file.write(bytes.data(), bytes.size());
}

std::string read_file(const std::filesystem::path& path) {
  platform::File file;
  int64_t size = 0;
  // A missing or unreadable file reads as empty, so it matches only an empty expected content such
  // as the zero file.
  if (!file.open(system_path(path), platform::OpenMode::read) || !file.size(size)) return {};
  std::string bytes(static_cast<size_t>(size), '\0');
  size_t got = 0;
  file.read(bytes.data(), bytes.size(), got);
  // Keeps only the bytes actually read if the read came up short.
  bytes.resize(got);
  return bytes;
}

std::vector<std::u16string> names_under(const std::filesystem::path& dir) {
  std::vector<std::u16string> names;
  collect(dir, u"", names);
  return names;
}

std::map<std::u16string, std::string> files_under(const std::filesystem::path& dir) {
  std::map<std::u16string, std::string> files;
  for (const std::u16string& name : names_under(dir)) files[name] = read_file(dir / name);
  return files;
}

void remove_tree(const std::filesystem::path& dir) {
  std::vector<platform::DirEntry> entries;
  platform::list_directory(system_path(dir), u"*", entries);
  for (const platform::DirEntry& entry : entries) {
    const std::u16string path = system_path(dir / entry.name);
    // A link to a folder is deleted as an entry rather than followed, so the walk stays inside
    // dir.
    if (entry.is_directory && !entry.is_link) {
      remove_tree(dir / entry.name);
    } else {
      // Tests mark files read-only, which would otherwise keep the delete from succeeding.
      platform::set_read_only(path, false);
      platform::delete_file(path);
    }
  }
  platform::remove_directory(system_path(dir));
}

}  // namespace sample_tree
