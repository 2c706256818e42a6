// The recovery-file check on PAR files built from packets: the report,
// the list it leaves, the slice checksums and the recovery block table.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "format/packet.h"
#include "set/scratch_sink.h"
#include "set/set_file_reading.h"
#include "verify/check_recovery_files.h"
#include "verify/set_on_disk.h"

namespace {

constexpr uint32_t kSliceSize = 8;
constexpr size_t kBlockData = 10;   // slice size 8: one replace value, then 8 bytes

// Holds a two-file set with slices of kSliceSize bytes, from which each test builds PAR files and
// checks them.
class CheckRecoveryFiles : public SetOnDisk {
 protected:
  // Checks the PAR files; the report lines after the heading.
  std::string check(recovery_set& read, recovery_sink* sink = nullptr) {
    {
      // Reading the set prints its own output, which is kept out of the returned report.
      ConsoleCapture quiet;
      EXPECT_TRUE(read_set(read));
    }
    // One static buffer of kReadBufferBytes is shared by every call in the process.
    static uint8_t buffer[kReadBufferBytes];
    ConsoleCapture console;
    EXPECT_EQ(check_recovery_files(read, buffer, sink), run_status::ok);
    return console.text();
  }
  // The recovery block packet with the given index, its data made of the fill byte.
  std::string block(uint16_t index, char fill = 'r') const {
    return recovery_block(set, kSliceSize, index, fill);
  }
  // A size as the report shows it.
  static std::string column(size_t size) {
    std::string text = std::to_string(size);
    return std::string(13 - text.size(), ' ') + text;
  }
  // Offset of the data of the block packet that starts at `at`.
  static int64_t data_at(size_t at, const std::string& block) {
    // Block data is the last kBlockData bytes of the packet, so it starts at the packet's start
    // plus its size, minus 10.
    return int64_t(at + block.size() - kBlockData);
  }

  // a.txt makes slices of 8, 8 and 4 bytes; b.bin has 37 bytes, four slices of 8 and a 5-byte
  // tail.
  TestSet set{{{"a.txt", std::string(20, 'a')}, {"b.bin", std::string(37, 'b')}}, kSliceSize, 4};
};

TEST_F(CheckRecoveryFiles, ReportsEveryFileAndKeepsThoseWithInputData) {
  const std::string index = set.index_file();
  const std::string first = set.main_packet() + block(0) + block(1);
  std::string damaged_block = block(3);
  // The first and the last data bytes are hit, 9 apart.
  damage(damaged_block, damaged_block.size() - kBlockData, 1);
  damage(damaged_block, damaged_block.size() - 1, 1);
  const std::string junk = garbage(100, 7);
  // The 100 bytes of junk come before block 2, so that block's offsets in the table below are
  // counted from 100.
  const std::string second = junk + block(2) + damaged_block + set.main_packet();
  const TestSet other{{{"a.txt", "x"}}, kSliceSize};
  write("set.pa3", index);
  write("set.vol0+2.pa3", first);
  write("set.vol2+2.pa3", second);
  write("set.vol8+1.pa3", garbage(64, 3));
  write("set.vol9+1.pa3", other.index_file());

  recovery_set read;
  const std::string report = check(read);
  EXPECT_EQ(report,
            column(index.size()) + "       6      0 Good     : \"set.pa3\"\n" +
            column(first.size()) + "       3      2 Good     : \"set.vol0+2.pa3\"\n" +
            column(second.size()) + "       2      1 Damaged  : \"set.vol2+2.pa3\"\n" +
            column(64) + "       0      0 Useless  : \"set.vol8+1.pa3\"\n" +
            column(other.index_file().size()) + "       0      0 Useless  : \"set.vol9+1.pa3\"\n");
  // The damaged and the useless file of no set leave the list, not the count.
  EXPECT_EQ(read.par.par_count, 5);
  std::vector<std::u16string> kept;
  // The kept paths sit one after another in a single string, which next_name steps through.
  for (int at = 0; at < read.par.paths.length; at = next_name(read.par.paths, at))
    kept.emplace_back(name_at(read.par.paths, at));
  EXPECT_EQ(kept, (std::vector<std::u16string>{path("set.pa3"), path("set.vol0+2.pa3"),
                                                path("set.vol9+1.pa3")}));

  const int64_t block_size = int64_t(block(0).size());
  const int64_t main_size = int64_t(set.main_packet().size());
  const struct {
    int64_t offset;
    int32_t par_file;
    recovery_state state;
  } blocks[] = {{main_size + block_size - int64_t(kBlockData), 1, {recovery_how::intact}},
                {main_size + 2 * block_size - int64_t(kBlockData), 1, {recovery_how::intact}},
                {int64_t(junk.size()) + block_size - int64_t(kBlockData), 2, {recovery_how::intact}},
                {int64_t(junk.size()) + 2 * block_size - int64_t(kBlockData), 2,
                 {recovery_how::missing, kRecoveryDamagedData}}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(read.recovery[i].offset, blocks[i].offset) << i;
    EXPECT_EQ(read.recovery[i].par_file, blocks[i].par_file) << i;
    EXPECT_EQ(read.recovery[i].state, blocks[i].state) << i;
  }
  // Every file's slice checksums were read intact.
  for (const file_entry& file : read.files.span()) EXPECT_EQ(file.checksums, packet_read::intact);
  slice_checksum tail;
  // The last slice is b.bin's tail, 37 - 32 = 5 bytes of 'b'.
  slice_checksum_update(tail, std::string(5, 'b').data(), 5);
  EXPECT_EQ(read.slices[read.slices.size() - 1].checksum, tail);
}

TEST_F(CheckRecoveryFiles, DamagedBlocksGetAClassForTheirSurroundings) {
  // Two bytes 9 apart: no burst of 8 bytes explains them.
  const auto damaged = [](std::string packet) {
    damage(packet, packet.size() - 1, 1);
    damage(packet, packet.size() - kBlockData, 1);
    return packet;
  };
  std::string inner = block(0);
  // A packet start inside the data: the damage may be another packet's.
  inner.replace(inner.size() - kBlockData + 3, 6, std::string("PAR3\0\x40", 6));
  // What follows the damaged block decides its class: nothing at all, the creator packet, or, with
  // a packet start inside the data, the creator again.
  const struct {
    std::string par;
    uint8_t damage;
    const char* line;   // without /ld the damaged block is not counted
  } cases[] = {
      {set.index_file() + damaged(block(0)), kRecoveryDamaged, "       6      0 Damaged "},
      {set.index_file() + damaged(block(0)) + set.creator(), kRecoveryDamagedData,
       "       7      0 Damaged "},
      {set.index_file() + damaged(inner) + set.creator(), kRecoveryDamagedEnd,
       "       7      0 Damaged "},
  };
  for (const auto& c : cases) {
    write("set.pa3", c.par);
    recovery_set read;
    const std::string report = check(read);
    EXPECT_EQ(read.recovery[0].state, (recovery_state{recovery_how::missing, c.damage})) << report;
    // The block's recorded offset is its data offset in every case.
    EXPECT_EQ(read.recovery[0].offset, int64_t(set.index_file().size() + block(0).size() - kBlockData));
    EXPECT_NE(report.find(c.line), std::string::npos) << report;
  }
  run.partial_limit = 0x30;  // /ld3: the damaged block counts in the report
  write("set.pa3", set.index_file() + damaged(block(0)));
  recovery_set read;
  EXPECT_NE(check(read).find("       7      1 Damaged  : \"set.pa3\"\n"), std::string::npos);
}

TEST_F(CheckRecoveryFiles, RepairedBlocksGoToTheScratchFileInRepair) {
  std::string burst = block(1, 's');
  // Three bytes in a row, 5 to 3 bytes before the end of the packet, fit within one 8-byte burst.
  damage(burst, burst.size() - 5, 3);
  const std::string par = set.index_file() + block(0) + burst;
  write("set.pa3", par);

  recovery_set verify;
  const std::string report = check(verify);
  EXPECT_NE(report.find("       8      2 Good     : \"set.pa3\"\n"), std::string::npos) << report;
  EXPECT_EQ(verify.recovery[1].state, recovery_state{recovery_how::intact});
  // In a plain check the repaired block stays where it is, pointing into set.pa3.
  EXPECT_EQ(verify.recovery[1].offset, data_at(par.size() - burst.size(), burst));

  recovery_set repair;
  scratch_sink sink;
  // The sink's index is what repaired blocks record as their par_file.
  sink.index = 1;
  ASSERT_TRUE(sink.scratch.open(path("scratch.tmp"), platform::OpenMode::temporary));
  check(repair, &sink);
  ASSERT_EQ(sink.kept.size(), 1u);
  EXPECT_TRUE(sink.kept[0].is_open());
  EXPECT_EQ(repair.recovery[0].state, recovery_state{recovery_how::intact});
  EXPECT_EQ(repair.recovery[0].par_file, 0);
  EXPECT_EQ(repair.recovery[1].state, recovery_state{recovery_how::in_scratch});
  EXPECT_EQ(repair.recovery[1].par_file, 1);
  // The repaired data is written at the start of the scratch file.
  EXPECT_EQ(repair.recovery[1].offset, 0);
  std::string scratch(kBlockData, '\0');
  size_t got = 0;
  ASSERT_TRUE(sink.scratch.seek(0));
  ASSERT_TRUE(sink.scratch.read(scratch.data(), scratch.size(), got));
  // After repair the data reads back as the fill byte throughout.
  EXPECT_EQ(scratch.substr(0, got), std::string(kBlockData, 's'));
}

TEST_F(CheckRecoveryFiles, IntactSliceChecksumsWinOverRepairedOnes) {
  std::string repaired = set.slice_checksums(0);
  damage(repaired, repaired.size() - 4, 2);
  // A slice-checksum packet whose contents are of the wrong length for the set.
  const std::string wrong_count = set.packet(packet_slice_checksums, std::string(1, '\1') + std::string(12, 'x'));
  write("set.pa3", set.index_file() + wrong_count);
  write("set.vol0+1.pa3", repaired);
  recovery_set read;
  check(read);
  // With intact copies in set.pa3 and a repaired copy in the volume, both files keep intact
  // checksums.
  EXPECT_EQ(read.files[0].checksums, packet_read::intact);
  EXPECT_EQ(read.files[1].checksums, packet_read::intact);

  // Only a repaired copy and one of the wrong length: the repaired one is taken.
  write("set.pa3", set.description(0) + set.description(1) + set.main_packet() + repaired + wrong_count);
  std::filesystem::remove(std::filesystem::path(path("set.vol0+1.pa3")));
  recovery_set again;
  check(again);
  EXPECT_EQ(again.files[0].checksums, packet_read::corrected);
  // The wrong-length packet is not used, so file 1 has no checksums at all.
  EXPECT_EQ(again.files[1].checksums, packet_read::none);
  slice_checksum first;
  slice_checksum_update(first, std::string(8, 'a').data(), 8);
  // Slice 0 is the first 8 bytes of a.txt, eight 'a'.
  EXPECT_EQ(again.slices[0].checksum, first);
}

TEST_F(CheckRecoveryFiles, PacketsLongerThanTheWindowAreCheckedFromTheFile) {
  // A slice size just over 3 MiB.
  constexpr uint32_t kLong = 3 * 1024 * 1024 + 4;
  const TestSet wide{{{"x", "12345"}}, kLong, 2};
  std::string damaged = recovery_block(wide, kLong, 1, 'q');
  // The two damaged bytes lie 100 and 20000 bytes before the packet's end.
  damage(damaged, damaged.size() - 100, 1);
  damage(damaged, damaged.size() - 20000, 1);
  write("set.pa3", wide.index_file() + recovery_block(wide, kLong, 0, 'q') + damaged + wide.creator());
  recovery_set read;
  const std::string report = check(read);
  EXPECT_NE(report.find("       6      1 Damaged  : \"set.pa3\"\n"), std::string::npos) << report;
  EXPECT_EQ(read.recovery[0].state, recovery_state{recovery_how::intact});
  // Block 0 reads intact, while block 1 is marked missing with kRecoveryDamagedEnd.
  EXPECT_EQ(read.recovery[1].state, (recovery_state{recovery_how::missing, kRecoveryDamagedEnd}));
}

}  // namespace
