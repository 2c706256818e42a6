/*
 * Builds a recovery set for the repair tests. The constructor encodes the given contents with the
 * codec fixture, then fills the set's parameters, file entries, slice tables and slice checksums.
 * It also records where each recovery block lies and opens the two PAR files in the handle array.
 * Tests then call lose for each file to spoil, and prepare once, before calling a repair step.
 * prepare gives each file and slice its state, writes a work file with kJunk over the lost slices
 * for every file to rebuild, and counts the source blocks. Every path is built from run.base_dir.
 */
#include "table_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "checksum/crc.h"
#include "common/paths.h"
#include "common/run_context.h"
#include "platform/platform.h"

// Reads a whole file; a file that cannot be opened yields an empty vector, because the failed
// stream gives no bytes.
std::vector<uint8_t> read_bytes(const std::u16string& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Truncates any existing file, so the result holds exactly these bytes.
void write_bytes(const std::u16string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

table_set::table_set(const std::vector<std::vector<uint8_t>>& contents, uint32_t slice, uint32_t r)
    : codec(contents, slice, r), lost_(contents.size()), missing_(contents.size(), false) {
  encoder_config config = codec.config();
  EXPECT_TRUE(codec.encode(config).ok());
  std::u16string base;
  EXPECT_GT(full_path(base, kPathLimit, codec.dir.u16()), 0);
  // The folder's full path plus a separator, so input_path can append the codec's names directly.
  run.base_dir = base + platform::kSeparator;
  set.run = &run;

  set_parameters& parameters = set.parameters;
  parameters.slice_size = slice;
  parameters.file_count = static_cast<int32_t>(contents.size());
  parameters.recovery_count = static_cast<int32_t>(r);
  parameters.replace_range = static_cast<int32_t>(codec.replace_range);
  EXPECT_TRUE(set.files.allocate(contents.size()));
  EXPECT_TRUE(set.work_names.allocate(contents.size()));
  for (size_t f = 0; f < contents.size(); ++f) {
    set.files[f].size = static_cast<int64_t>(contents[f].size());
    set.files[f].name = set.names.length;
    EXPECT_EQ(add_file_path(set.names, codec.names[f]), 0);
  }
  EXPECT_EQ(layout_slices(set), 0);
  EXPECT_EQ(parameters.source_count, static_cast<int32_t>(codec.blocks.size()));
  EXPECT_EQ(allocate_slice_tables(set), run_status::ok);
  build_slice_tables(set);
  for (size_t f = 0; f < contents.size(); ++f)
    for (uint64_t at = 0; at < contents[f].size(); at += slice) {
      slice_entry& entry = set.slices[size_t(set.files[f].first_slice) + at / slice];
      slice_checksum_update(entry.checksum, contents[f].data() + at, entry.length);
    }
  for (uint32_t j = 0; j < r; ++j) {
    // The block's place is its packet's offset plus the header's size; blocks alternate between
    // the PAR files at handle entries 0 and 1.
    set.recovery[j].offset = static_cast<int64_t>(codec.packet_at[j] + codec.header.size());
    set.recovery[j].par_file = static_cast<int32_t>(j % 2);
    set.recovery[j].state = {recovery_how::intact};
  }
  EXPECT_TRUE(handles.files.allocate(3));
  EXPECT_TRUE(handles.files[0].open(codec.dir / u"set.vol0.pa3", platform::OpenMode::read));
  EXPECT_TRUE(handles.files[1].open(codec.dir / u"set.vol1.pa3", platform::OpenMode::read));
}

// An empty list marks the whole file missing; a later call for the same file replaces the earlier
// one.
void table_set::lose(uint32_t f, const std::vector<uint32_t>& slices) {
  lost_[f] = slices;
  missing_[f] = slices.empty();
}

void table_set::prepare(bool use_damaged) {
  const uint32_t slice_size = set.parameters.slice_size;
  for (uint32_t f = 0; f < set.files.size(); ++f) {
    file_entry& file = set.files[f];
    // Rounds up: a 14-byte file with 4-byte slices has 4 slices.
    const uint32_t count = uint32_t((file.size + slice_size - 1) / slice_size);
    const bool rebuilt = missing_[f] || !lost_[f].empty();
    file.state = missing_[f] ? file_state::missing
                 : rebuilt     ? file_state::damaged
                               : file_state::complete;
    std::vector<uint8_t> work = codec.contents[f];
    for (uint32_t i = 0; i < count; ++i) {
      slice_entry& slice = set.slices[slice_of(f, i)];
      slice.found_at = int64_t(i) * slice_size;
      const bool lost = missing_[f] || std::count(lost_[f].begin(), lost_[f].end(), i) > 0;
      // Slices of an untouched file lie in a complete file; in a file to rebuild, lost slices get
      // the default state and the rest count as found in place.
      slice.state = !rebuilt ? slice_state{slice_how::in_complete_file}
                    : lost     ? slice_state{}
                               : slice_state{slice_how::found};
      if (lost)
        std::fill(work.begin() + i * slice_size, work.begin() + std::min<size_t>((i + 1) * slice_size, work.size()),
                  kJunk);
    }
    // Complete files get no work file and no work name.
    if (!rebuilt) continue;
    write_bytes(work_path(f), work);
    set.work_names[f] = work_path(f);
  }
  int partial = 0;
  // The partial count is thrown away; only the set's own counts matter to the tests.
  count_source_blocks(partial, set, use_damaged);
}

std::u16string table_set::input_path(uint32_t f) const { return run.base_dir + codec.names[f]; }

std::u16string table_set::work_path(uint32_t f) const { return input_path(f) + u"_par.tmp"; }

std::vector<uint8_t> table_set::work_file(uint32_t f) const { return read_bytes(work_path(f)); }

std::vector<uint8_t> table_set::input_file(uint32_t f) const { return read_bytes(input_path(f)); }
