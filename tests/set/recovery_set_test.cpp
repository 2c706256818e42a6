// Reading a set end to end, from the PAR file list to the slice tables.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

#include "common/settings.h"
#include "platform/platform.h"
#include "set/main_packet.h"
#include "set/par_files.h"
#include "set/recovery_set.h"
#include "set/set_file_reading.h"
#include "set/set_packets.h"
#include "set/test_set.h"

namespace {

// What create and trial plan; a set that is read must leave it alone.
auto planned() {
  const RunSettings& s = settings;
  return std::tuple{s.file_count,       s.total_size,     s.slice_size,
                    s.slice_count,      s.source_count,   s.full_slice_count,
                    s.recovery_count,   s.replace_range,  s.names.length};
}

TEST(RecoverySet, ReadingFillsTheSetAndLeavesTheRunSettingsAlone) {
  reset_settings();
  settings.console_code_page = platform::kCodePageUtf8;
  TempDir dir;
  const TestSet written{{{"a.txt", std::string(20, 'a')}, {"b.bin", std::string(9, 'b')}}, 8, 3};
  settings.recovery_path = dir / u"set.pa3";
  write_bytes(settings.recovery_path, written.index_file());
  // A plan of another set, as the options and planning would leave it.
  settings.file_count = 5;
  settings.total_size = 1234;
  settings.slice_size = 64;
  settings.slice_count = 21;
  settings.source_count = 20;
  settings.full_slice_count = 17;
  settings.recovery_count = 9;
  settings.replace_range = 32;
  ASSERT_EQ(add_file_path(settings.names, u"planned.txt"), 0);
  const auto before = planned();

  ConsoleCapture console;
  recovery_set set;
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[kReadBufferBytes]);
  std::string creator;
  std::u16string comment;
  ASSERT_EQ(search_par_files(set.par), 0);
  ASSERT_EQ(read_main_packet(set, buffer.get(), 0), 0);
  ASSERT_EQ(allocate_file_table(set), 0);
  ASSERT_EQ(read_set_packets(set, buffer.get(), creator, comment, kSanitizeNames), 0);
  ASSERT_EQ(layout_slices(set), 0);
  ASSERT_EQ(allocate_slice_tables(set), 0);
  build_slice_tables(set);

  EXPECT_EQ(planned(), before);
  EXPECT_EQ(name_at(settings.names, 0), u"planned.txt");

  const set_parameters& p = set.parameters;
  EXPECT_EQ(p.set_id, written.id());
  EXPECT_EQ(std::tuple(p.slice_size, p.file_count, p.recovery_count, p.replace_range),
            std::tuple(8u, 2, 3, 4));
  // 20 bytes: 2 full slices and a tail of 4; 9 bytes: 1 and a tail of 1.
  EXPECT_EQ(std::tuple(p.total_size, p.slice_count, p.full_slice_count, p.source_count),
            std::tuple(int64_t(29), 5, 3, 4));
  EXPECT_EQ(set.par.par_count, 1);
  ASSERT_EQ(set.files.size(), 2u);
  EXPECT_EQ(name_at(set.names, set.files[0].name), u"a.txt");
  EXPECT_EQ(name_at(set.names, set.files[1].name), u"b.bin");
  EXPECT_EQ(set.files[1].first_slice, 3);
  EXPECT_EQ(set.slices.size(), 5u);
  EXPECT_EQ(set.slices[4].length, 1u);
  EXPECT_EQ(set.blocks.size(), 4u);
  EXPECT_EQ(set.recovery.size(), 3u);
}

}  // namespace
