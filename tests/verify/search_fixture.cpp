/*
 * Builds the recovery sets and searched files for the slice-search tests and runs either search on
 * them. SearchSet lays out a set from file sizes, builds its slice tables and fills slice
 * checksums from given bytes. SliceSearch writes the searched file, opens a work file in repair,
 * and calls search_fast or search_simple. A hook installed in SetUp appends each slice the search
 * reports to a process-wide list, which search_file clears before each search and copies into the
 * outcome; TearDown removes the hook, so it must not outlive the fixture.
 */
#include "verify/search_fixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>

#include "checksum/crc.h"
#include "set/slice_tables.h"
#include "verify/found_slice.h"
#include "verify/slice_search.h"

namespace {

// A function-local static, because the hook is a captureless lambda and cannot reach the fixture;
// since it lives for the whole process, SetUp and search_file clear it.
std::vector<Found>& recorded() {
  static std::vector<Found> found;
  return found;
}

}  // namespace

// The steps run in the reader's order: file table, then file sizes, then layout, then slice tables
// allocated and built. Checksums stay as allocated, so every slice counts as lost until describe
// fills it.
SearchSet::SearchSet(const std::vector<int64_t>& sizes, uint32_t slice_size) {
  set.run = &run;
  set.parameters.slice_size = slice_size;
  set.parameters.file_count = int32_t(sizes.size());
  EXPECT_EQ(allocate_file_table(set), run_status::ok);
  for (size_t i = 0; i < sizes.size(); ++i) set.files[i].size = sizes[i];
  EXPECT_EQ(layout_slices(set), 0);
  EXPECT_EQ(allocate_slice_tables(set), run_status::ok);
  build_slice_tables(set);
}

// The immediately invoked lambda turns the contents into sizes for the delegating constructor, so
// the slice layout exists before describe writes checksums into it.
SearchSet::SearchSet(const std::vector<std::string>& contents, uint32_t slice_size)
    : SearchSet(
          [&] {
            std::vector<int64_t> sizes;
            for (const std::string& c : contents) sizes.push_back(int64_t(c.size()));
            return sizes;
          }(),
          slice_size) {
  for (size_t f = 0; f < contents.size(); ++f) describe(int32_t(f), 0, contents[f]);
}

void SearchSet::describe(int32_t f, int64_t offset, std::string_view bytes) {
  const uint32_t size = set.parameters.slice_size;
  // Each step covers one slice, and the last may be shorter: 300 bytes at offset 0 with slice size
  // 256 give slice 0 from 256 bytes and slice 1 from 44. An offset that is not a multiple of the
  // slice size is rounded down to a slice index.
  for (size_t at = 0; at < bytes.size(); at += size) {
    slice_entry& entry = slice(f, int32_t((offset + int64_t(at)) / size));
    slice_checksum sum;
    slice_checksum_update(sum, bytes.data() + at, std::min<size_t>(size, bytes.size() - at));
    entry.checksum = sum;
  }
}

uint32_t SearchSet::tail(int32_t f) const {
  const uint32_t size = set.parameters.slice_size;
  // A file of 6 * 256 + 100 bytes with slice size 256 gives 100; a size that is an exact multiple
  // gives the full slice size, not 0.
  const uint32_t rest = uint32_t(set.files[size_t(f)].size % size);
  return rest == 0 ? size : rest;
}

std::string random_bytes(size_t length, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(length, '\0');
  for (char& c : bytes) c = char(random());
  return bytes;
}

void PrintTo(const Found& found, std::ostream* out) {
  *out << "{slice " << found.slice << ", kind " << found.kind << ", at " << found.position << "}";
}

void SliceSearch::SetUp() {
  crc_tables_init();
  recorded().clear();
  set_found_slice_hook(
      [](int32_t slice, int kind, int64_t position) { recorded().push_back({slice, kind, position}); });
}

void SliceSearch::TearDown() { set_found_slice_hook(nullptr); }

SliceSearch::Outcome SliceSearch::search(Method method, SearchSet& s, int32_t f,
                                         std::string_view content, bool repair, int32_t leading,
                                         int64_t size, bool other_file) {
  const std::u16string path = dir_ / u"searched";
  write_file(path, content);
  // A size of -1 means the content's own length; any other value lets a test tell the search a
  // size the file does not have.
  return search_file(method, s, f, path, size < 0 ? int64_t(content.size()) : size, repair,
                     leading, other_file);
}

SliceSearch::Outcome SliceSearch::search_file(Method method, SearchSet& s, int32_t f,
                                              const std::u16string& path, int64_t size,
                                              bool repair, int32_t leading, bool other_file) {
  // Drops slices reported by an earlier search in the same test.
  recorded().clear();
  Outcome outcome;
  platform::File searched;
  EXPECT_TRUE(searched.open(path, platform::OpenMode::read));
  const std::u16string work_path = dir_ / u"work";
  platform::File work;
  if (repair) {
    EXPECT_TRUE(work.open(work_path, platform::OpenMode::create_always));
    // The work file takes the input file's full size so that repaired slices can be written at
    // their own offsets.
    EXPECT_TRUE(work.set_size(s.set.files[size_t(f)].size));
  }
  platform::File* work_file = repair ? &work : nullptr;
  if (method == Method::fast) {
    // The fast search is given a buffer of three slices.
    std::vector<uint8_t> buffer(3 * size_t(s.set.parameters.slice_size));
    outcome.status = search_fast(buffer.data(), s.tail(f), f, path, searched, work_file, size,
                                 leading, s.set, {}, outcome.count);
  } else {
    outcome.status = search_simple(s.tail(f), f, path, searched, work_file, size, leading,
                                   other_file, s.set, {}, outcome.count);
  }
  outcome.found = recorded();
  if (repair) {
    work.close();
    // Larger work files are not read back; a test then reads the part it needs with read_range.
    if (s.set.files[size_t(f)].size <= int64_t{1} << 24) outcome.work = read_file(work_path);
  }
  return outcome;
}

void write_file(const std::u16string& path, std::string_view content) {
  std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
  out.write(content.data(), std::streamsize(content.size()));
}

std::string read_file(const std::u16string& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string read_range(const std::u16string& path, int64_t offset, size_t length) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  in.seekg(offset);
  std::string bytes(length, '\0');
  in.read(bytes.data(), std::streamsize(length));
  // Shrinks to what was actually read, so a range running past the end of the file returns fewer
  // bytes.
  bytes.resize(size_t(in.gcount()));
  return bytes;
}
