// One run of the verify command on recovery files made from arbitrary bytes
// (the same input layout as reader_exercise.h), beside a small tree of
// input files that the set may name: the body of the verify fuzz target
// (tests/fuzz/verify_fuzz.cpp) and of the test that replays what it found
// (fixtures/verify/).
//
// Besides the 12 settings bytes of reader_exercise: byte 0 bits 0-1 are
// the verification level, and the high 4 bits of byte 9 the /ld digit.
//
// Header-only: the fuzz targets are built from one source file each.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "reader_exercise.h"
#include "verify/verify_recovery_set.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace verify_exercise {

// Sets whose tables would be larger are passed over: the readers that
// reject them were fuzzed already, and large tables only slow the runs.
inline constexpr int32_t kLargestFileCount = 64;
inline constexpr int32_t kLargestSliceCount = 1 << 16;

struct TreeFile {
  const char* name;
  std::string content;
};

// The bytes of b.bin as tests/fuzz/run_fuzz_target.py makes them.
inline std::string noise(size_t length) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i) bytes[i] = char((uint32_t(i) * 2654435761u) >> 13);
  return bytes;
}

// The input files: the ones the seed sets of the fuzz runs were made over
// (tests/fuzz/run_fuzz_target.py), some of them damaged since, so that
// verify has slices to search for: b.bin with 100 bytes inserted and a
// short burst, the file in sub/ without its last 3 bytes.
inline const TreeFile* tree() {
  static const TreeFile files[] = {
      {"a.txt", [] {
         std::string text;
         for (int i = 0; i < 40; ++i) text += "seed text for the fuzz targets\n";
         return text;
       }()},
      {"b.bin", [] {
         std::string bytes = noise(3000);
         bytes.insert(1000, std::string(100, 'i'));
         for (size_t i = 2000; i < 2004; ++i) bytes[i] = char(~bytes[i]);
         return bytes;
       }()},
      {"empty", ""},
      {"sub/na\xC3\xAFve \xC3\xBC.txt", std::string(97, 'x')},
      {nullptr, ""},
  };
  return files;
}

inline std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void make_tree(const std::filesystem::path& folder) {
  for (const TreeFile* file = tree(); file->name != nullptr; ++file) {
    const std::filesystem::path path = folder / file->name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << file->content;
  }
  std::filesystem::create_directories(folder / "f");
#ifndef _WIN32
  mkfifo((folder / "p").c_str(), 0600);   // a named pipe: never to be opened
#endif
}

// Verify changes no input file.
inline bool tree_intact(const std::filesystem::path& folder) {
  for (const TreeFile* file = tree(); file->name != nullptr; ++file)
    if (read_all(folder / file->name) != file->content) return false;
  return std::filesystem::is_directory(folder / "f");
}

// True when the set the files describe is small enough to verify.
inline bool small_enough(const run_context& run, reader_exercise::Workspace& work, int level) {
  recovery_set probe;
  probe.run = &run;
  bool found = false;
  if (search_par_files(probe.par, run) != run_status::ok ||
      read_main_packet(probe, work.buffer(), level, found) != run_status::ok || !found)
    return true;   // verify stops as early
  if (probe.parameters.file_count > kLargestFileCount || allocate_file_table(probe) != run_status::ok)
    return false;
  std::string creator;
  std::u16string comment;
  if (read_set_packets(probe, work.buffer(), creator, comment, level | kSanitizeNames) !=
      run_status::ok)
    return true;
  return layout_slices(probe) != 0 || probe.parameters.slice_count <= kLargestSliceCount;
}

// False when verify broke a promise: an exit code it never gives, or an
// input file changed.
inline bool run(reader_exercise::Workspace& work, const uint8_t* data, size_t size) {
  if (size < reader_exercise::kSettingsBytes) return true;
  const std::filesystem::path& folder = work.folder();
  if (!std::filesystem::exists(folder / "f")) make_tree(folder);
  set_console_code_page(platform::kCodePageUtf8);
  ParFileList written;
  if (!reader_exercise::write_par_files(work, data, size, written)) return false;
  run_context run;
  run.recovery_path = work.path(0);
  run.base_dir = folder.u16string() + platform::kSeparator;
  const int level = data[0] & 3;
  if (!small_enough(run, work, level)) return true;
  run.partial_limit = (data[9] >> 4) % 10 * 16;
  std::u16string comment;
  const int result = verify_recovery_set(run, comment, level);
  if (result != 0 && result != 1 && result != 4 && result != 12) return false;
  return tree_intact(folder);
}

}  // namespace verify_exercise
