// Reading a set end to end, from the PAR file list to the slice tables.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

#include "common/console.h"
#include "common/run_context.h"
#include "platform/platform.h"
#include "set/main_packet.h"
#include "set/par_files.h"
#include "set/recovery_set.h"
#include "set/set_file_reading.h"
#include "set/set_packets.h"
#include "set/test_set.h"

namespace {

// Each step uses what the earlier ones filled in: the PAR file list, the main packet's parameters,
// a file table sized from file_count, the packets read with their names sanitized, the slice
// layout, and then the slice tables, allocated before they are built.
TEST(RecoverySet, ReadingFillsTheSet) {
  set_console_code_page(platform::kCodePageUtf8);
  TempDir dir;
  const TestSet written{{{"a.txt", std::string(20, 'a')}, {"b.bin", std::string(9, 'b')}}, 8, 3};
  run_context run;
  run.recovery_path = dir / u"set.pa3";
  write_bytes(run.recovery_path, written.index_file());

  ConsoleCapture console;
  recovery_set set;
  set.run = &run;
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[kReadBufferBytes]);
  std::string creator;
  std::u16string comment;
  ASSERT_EQ(search_par_files(set.par, run), run_status::ok);
  bool found = false;
  ASSERT_EQ(read_main_packet(set, buffer.get(), 0, found), run_status::ok);
  ASSERT_TRUE(found);
  ASSERT_EQ(allocate_file_table(set), run_status::ok);
  ASSERT_EQ(read_set_packets(set, buffer.get(), creator, comment, kSanitizeNames), run_status::ok);
  ASSERT_EQ(layout_slices(set), 0);
  ASSERT_EQ(allocate_slice_tables(set), run_status::ok);
  build_slice_tables(set);

  const set_parameters& p = set.parameters;
  EXPECT_EQ(p.set_id, written.id());
  EXPECT_EQ(std::tuple(p.slice_size, p.file_count, p.recovery_count, p.replace_range),
            std::tuple(8u, 2, 3, 4));
  // 20 bytes: 2 full slices and a tail of 4; 9 bytes: 1 and a tail of 1.
  EXPECT_EQ(std::tuple(p.total_size, p.slice_count, p.full_slice_count, p.source_count),
            std::tuple(int64_t(29), 5, 3, 4));
  // Only the index file was written, so exactly one PAR file is counted.
  EXPECT_EQ(set.par.par_count, 1);
  ASSERT_EQ(set.files.size(), 2u);
  EXPECT_EQ(name_at(set.names, set.files[0].name), u"a.txt");
  EXPECT_EQ(name_at(set.names, set.files[1].name), u"b.bin");
  // "a.txt" takes slices 0 to 2, so "b.bin" begins at slice 3, and slice 4 is its one-byte tail.
  EXPECT_EQ(set.files[1].first_slice, 3);
  EXPECT_EQ(set.slices.size(), 5u);
  EXPECT_EQ(set.slices[4].length, 1u);
  // Four blocks for the source count of 4, and three recovery entries for the recovery count of 3.
  EXPECT_EQ(set.blocks.size(), 4u);
  EXPECT_EQ(set.recovery.size(), 3u);
}

}  // namespace
