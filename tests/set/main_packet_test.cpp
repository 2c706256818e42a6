#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/run_context.h"
#include "format/bodies.h"
#include "format/packet.h"
#include "set/main_packet.h"
#include "set/recovery_set.h"
#include "set/set_file_reading.h"
#include "set/test_set.h"

namespace {

class MainPacket : public ::testing::Test {
 protected:
  void SetUp() override { buffer.reset(new uint8_t[kReadBufferBytes]); }
  // Writes the files, names the first and lists them all; then searches.
  run_status search(const std::vector<std::string>& contents, int flags, int32_t count = -1) {
    read = recovery_set{};
    read.run = &run;
    ParFileList& par = read.par;
    for (size_t i = 0; i < contents.size(); ++i) {
      const std::u16string path = dir / (u"set.vol" + std::u16string(1, u'0' + char16_t(i)) + u"+1.pa3");
      write_bytes(path, contents[i]);
      if (i == 0) run.recovery_path = path;
      add_file_path(par.paths, path);
      ++par.par_count;
    }
    if (count >= 0) par.par_count = count;
    bool found = false;
    const run_status status = read_main_packet(read, buffer.get(), flags, found);
    // None found is the error the commands make of it.
    return status == run_status::ok && !found ? run_status::error : status;
  }

  TempDir dir;
  run_context run;
  recovery_set read;
  const set_parameters& found = read.parameters;
  std::unique_ptr<uint8_t[]> buffer;
  TestSet set{{{"a.txt", "abc"}, {"b.txt", std::string(100, 'b')}}, 64, 3};
};

TEST_F(MainPacket, FoundAmongGarbageAndPrinted) {
  ConsoleCapture console;
  const std::string file = garbage(5000) + set.description(0) + garbage(77, 2) +
                           set.main_packet() + garbage(3000, 3) + set.creator() + garbage(9, 4);
  ASSERT_EQ(search({file}, 0), run_status::ok);
  EXPECT_EQ(found.set_id, set.id());
  EXPECT_EQ(found.slice_size, 64u);
  EXPECT_EQ(found.file_count, 2);
  EXPECT_EQ(found.recovery_count, 3);
  EXPECT_EQ(found.replace_range, 32);
  char expected[100];
  std::snprintf(expected, sizeof expected,
                "Recovery Set ID\t\t: %08X\nInput File Slice size\t: 64\nReplace range\t\t: 32\n",
                set.id());
  EXPECT_EQ(console.text(), expected);
}

TEST_F(MainPacket, WorkedExampleBytes) {
  const uint8_t bytes[] = {0x50, 0x41, 0x52, 0x33, 0x00, 0x40, 0x04, 0x20, 0x9A, 0x13, 0x00,
                           0xC7, 0x01, 0x10, 0xCE, 0xA8, 0x7C, 0x17, 0xC0, 0xB6, 0x01, 0xF1,
                           0xC2, 0x25, 0x36, 0x78, 0x19, 0x00, 0x04, 0x01, 0x00, 0x00};
  ConsoleCapture console;
  ASSERT_EQ(search({std::string(reinterpret_cast<const char*>(bytes), sizeof bytes)}, 0), run_status::ok);
  EXPECT_EQ(found.set_id, 0x19783625u);
  EXPECT_EQ(found.replace_range, 2);
}

TEST_F(MainPacket, BurstsOfUpToEightBytesAreRepaired) {
  ConsoleCapture console;
  const std::string main = set.main_packet();
  // Everything the checksum covers: set ID, type and body.
  const size_t covered = 22 + 1;
  for (size_t length = 1; length <= 8; ++length) {
    for (size_t at = covered; at + length <= main.size(); ++at) {
      std::string damaged = main;
      damage(damaged, at, length);
      ASSERT_EQ(search({garbage(100) + damaged + garbage(50)}, 0), run_status::ok) << at << "+" << length;
      EXPECT_EQ(found.set_id, set.id());
      EXPECT_EQ(found.file_count, 2);
    }
  }
  std::string broken = main;
  damage(broken, covered, 3);
  damage(broken, main.size() - 2, 2);
  EXPECT_EQ(search({broken}, 0), run_status::error);
}

TEST_F(MainPacket, InvalidSetParametersAreNotAccepted) {
  ConsoleCapture console;
  auto main_with = [&](std::string body) { return set.packet(packet_main, body); };
  uint8_t body[16];
  auto encoded = [&](main_body parameters) {
    return std::string(reinterpret_cast<const char*>(body), put_main_body(body, parameters));
  };
  const std::string invalid[] = {
      encoded({6, 2, 3}),                         // not a multiple of 4
      encoded({0x40000004, 2, 3}),                // above 0x40000000
      encoded({0, 2, 3}),                         // recovery blocks without slices
      encoded({64, 0, 3}),                        // no input file
      encoded({64, 0x40001, 3}),                  // more input files than create accepts
      encoded({64, 2, 0x8000}),                   // too many recovery blocks
      encoded({64, 2, 3}) + "x",                  // trailing byte
  };
  const std::string good = set.main_packet();
  for (const std::string& bad : invalid) {
    // The search goes on backwards to an earlier packet, and to other files.
    EXPECT_EQ(search({good + main_with(bad)}, 0), run_status::ok);
    EXPECT_EQ(found.slice_size, 64u);
    EXPECT_EQ(search({main_with(bad), good}, 0), run_status::ok);
    EXPECT_EQ(found.slice_size, 64u);
    EXPECT_EQ(search({main_with(bad)}, 0), run_status::error);
  }
  // A slice size of exactly 0x40000000 is valid.
  ASSERT_EQ(search({main_with(encoded({0x40000000, 1, 0x7FFF}))}, 0), run_status::ok);
  EXPECT_EQ(found.replace_range, 65529);
  EXPECT_EQ(found.recovery_count, 0x7FFF);
}

TEST_F(MainPacket, SetOfOnlyEmptyFilesHasNoSliceSize) {
  ConsoleCapture console;
  TestSet empty{{{"e", ""}, {"dir/", ""}}, 0};
  ASSERT_EQ(search({empty.index_file()}, 0), run_status::ok);
  EXPECT_EQ(found.set_id, empty.id());
  EXPECT_EQ(found.slice_size, 0u);
  EXPECT_EQ(found.file_count, 2);
  EXPECT_EQ(found.recovery_count, 0);
  EXPECT_EQ(found.replace_range, 0);
  EXPECT_NE(console.text().find("Input File Slice size\t: 0\nReplace range\t\t: 0\n"),
            std::string::npos);
}

TEST_F(MainPacket, FileCountMustFitWhatTheParFilesCanDescribe) {
  // Each file needs a description packet of at least 32 bytes at these
  // counts; up to 65536 files are taken whatever the files hold.
  ConsoleCapture console;
  uint8_t body[16];
  auto claiming = [&](uint32_t files) {
    return set.packet(packet_main, std::string(reinterpret_cast<const char*>(body),
                                               put_main_body(body, {4, files, 0})));
  };
  const size_t enough = 65537 * 32;
  struct Case {
    uint32_t files;
    std::vector<std::string> contents;
    run_status result;
  };
  const Case cases[] = {
      {65536, {claiming(65536)}, run_status::ok},
      {65537, {claiming(65537)}, run_status::error},
      {65537, {garbage(enough - 100) + claiming(65537)}, run_status::error},
      {65537, {garbage(enough) + claiming(65537)}, run_status::ok},
      {65537, {claiming(65537), garbage(enough)}, run_status::ok},   // every PAR file counts
      {0x40000, {garbage(enough) + claiming(0x40000)}, run_status::error},
      {268435455, {claiming(268435455)}, run_status::error},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(search(c.contents, 0), c.result) << c.files << " " << c.contents[0].size();
    if (c.result == run_status::ok) {
      EXPECT_EQ(found.file_count, int32_t(c.files));
    }
  }
}

TEST_F(MainPacket, FirstPacketMetWins) {
  // Chunks are taken from the end of the file, each scanned forwards.
  ConsoleCapture console;
  TestSet other{{{"x", "y"}}, 8};
  ASSERT_EQ(search({set.main_packet() + other.main_packet()}, 0), run_status::ok);
  EXPECT_EQ(found.set_id, set.id());
  ASSERT_EQ(search({set.main_packet() + garbage(kReadStep) + other.main_packet()}, 0), run_status::ok);
  EXPECT_EQ(found.set_id, other.id());
}

TEST_F(MainPacket, LevelsDecideWhichFilesAreSearched) {
  ConsoleCapture console;
  const std::string nothing = garbage(200);
  // Level 0: the named file and one other.
  EXPECT_EQ(search({nothing, nothing, set.main_packet()}, 0), run_status::error);
  EXPECT_EQ(search({nothing, set.main_packet(), nothing}, 0), run_status::ok);
  // Level 2: every file.
  EXPECT_EQ(search({nothing, nothing, set.main_packet()}, kMainSearchAll), run_status::ok);
  // Levels 1 and 3: each file only from its end back to its middle.
  const std::string early = set.main_packet() + garbage(3 * kReadStep);
  EXPECT_EQ(search({early}, kMainSearchHalf), run_status::error);
  EXPECT_EQ(search({early}, 0), run_status::ok);
  const std::string late = garbage(kReadStep / 2) + set.main_packet() + garbage(kReadStep / 4);
  EXPECT_EQ(search({late}, kMainSearchHalf), run_status::ok);
  // The PAR file count bounds the files taken, the named one included.
  EXPECT_EQ(search({nothing, set.main_packet()}, kMainSearchAll, 1), run_status::error);
  EXPECT_EQ(search({set.main_packet(), nothing}, kMainSearchAll, 1), run_status::ok);
}

TEST_F(MainPacket, PacketAcrossChunkBoundariesIsFound) {
  ConsoleCapture console;
  const std::string main = set.main_packet();
  for (size_t before : {kReadStep - 10, kReadStep - 1, kReadStep, 2 * kReadStep - 20}) {
    const std::string file = garbage(before) + main + garbage(3 * kReadStep - before);
    EXPECT_EQ(search({file}, 0), run_status::ok) << before;
    EXPECT_EQ(found.set_id, set.id());
  }
}

TEST_F(MainPacket, RepairedOtherPacketIsPutBack) {
  ConsoleCapture console;
  // A short packet whose last 6 bytes were overwritten by the start of the
  // Main packet: the burst repair restores the short packet in the buffer,
  // and the Main packet is only found when the file's bytes are put back.
  const std::string other = set.packet(packet_creator, "abcdefghijk");
  const std::string main = set.main_packet();
  const std::string file = garbage(20) + other.substr(0, other.size() - 6) + main;
  ASSERT_EQ(search({file}, 0), run_status::ok);
  EXPECT_EQ(found.set_id, set.id());
}

TEST_F(MainPacket, TruncatedAndTinyFiles) {
  ConsoleCapture console;
  const std::string main = set.main_packet();
  for (size_t keep = 0; keep < main.size(); ++keep)
    EXPECT_EQ(search({garbage(10) + main.substr(0, keep)}, 0), run_status::error) << keep;
  EXPECT_EQ(search({main.substr(0, 6)}, 0), run_status::error);
  EXPECT_EQ(search({""}, 0), run_status::error);
  read = recovery_set{};   // no PAR file at all
  read.run = &run;
  bool found = true;
  EXPECT_EQ(read_main_packet(read, buffer.get(), kMainSearchAll, found), run_status::ok);
  EXPECT_FALSE(found);
}

}  // namespace
