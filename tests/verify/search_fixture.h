// Sets and searched files for the tests of the slice searches.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/run_status.h"
#include "common/test_support.h"
#include "platform/platform.h"
#include "set/recovery_set.h"

// A set of input files laid out with their slice tables, every slice lost,
// the checksums computed from the contents given.
struct SearchSet {
  SearchSet(const std::vector<int64_t>& sizes, uint32_t slice_size);
  SearchSet(const std::vector<std::string>& contents, uint32_t slice_size);

  // Checksums of the slices of file f that bytes, from offset on, cover
  // (offset a multiple of the slice size).
  void describe(int32_t f, int64_t offset, std::string_view bytes);
  uint32_t tail(int32_t f) const;
  slice_entry& slice(int32_t f, int32_t i) { return set.slices[size_t(set.files[size_t(f)].first_slice + i)]; }

  // The run of the searches: the base directory and /ld are the test's.
  run_context run;
  recovery_set set;
};

// Pseudo-random bytes that differ from seed to seed.
std::string random_bytes(size_t length, uint32_t seed);

// One found slice as the searches count it.
struct Found {
  int32_t slice;
  int kind;
  int64_t position;
  bool operator==(const Found&) const = default;
};
void PrintTo(const Found& found, std::ostream* out);

enum class Method { fast, simple };

struct SearchOutcome {
  run_status status = run_status::ok;
  int count = 0;   // slices found

  std::vector<Found> found;
  std::string work;   // in repair, the work file's bytes when it is at most 16 MiB
};

// A searched file (and in repair a work file) in a temporary folder, the
// console captured and every counted slice recorded.
class SliceSearch : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  using Outcome = SearchOutcome;

  // Writes content as the searched file and searches it for the slices of
  // file f; `size` other than -1 is the size the search is told.
  Outcome search(Method method, SearchSet& s, int32_t f, std::string_view content,
                 bool repair = false, int32_t leading = 0, int64_t size = -1,
                 bool other_file = false);
  // The same for a file already in place at path.
  Outcome search_file(Method method, SearchSet& s, int32_t f, const std::u16string& path,
                      int64_t size, bool repair, int32_t leading, bool other_file);

  TempDir dir_;
  ConsoleCapture console_;
};

void write_file(const std::u16string& path, std::string_view content);
std::string read_file(const std::u16string& path);
std::string read_range(const std::u16string& path, int64_t offset, size_t length);
