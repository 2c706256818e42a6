/*
 * Tests read_set_packets by writing byte strings built from a TestSet into temporary PAR files and
 * listing them in the set's PAR path list. After each read they check the file table, creator,
 * comment, console text and which PAR files stay listed. read and read_as reset the recovery_set,
 * write and register each file, set the set ID and file count, allocate the file table and then
 * read with one shared buffer. Seen reduces a file_entry to name, size and description state, so
 * each check is one comparison against a, b or empty.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "checksum/md5.h"
#include "common/console.h"
#include "format/packet.h"
#include "platform/platform.h"
#include "set/recovery_set.h"
#include "set/set_file_reading.h"
#include "set/set_packets.h"
#include "set/test_set.h"

namespace {

// One file's description as the reader left it, in a form that can be compared directly.
struct Seen {
  std::u16string name;   // "<none>" or "<not utf-8>"
  int64_t size;
  packet_read description;
  // The defaulted comparison is what lets EXPECT_EQ compare a whole Seen.
  bool operator==(const Seen&) const = default;
};

// Lets gtest print a Seen that fails to match. Each UTF-16 unit is narrowed to one char, so the
// ASCII test names print as they are.
std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  std::string narrow(seen.name.begin(), seen.name.end());
  return out << narrow << "/" << seen.size << "/" << int(seen.description);
}

class SetPackets : public ::testing::Test {
 protected:
  // The UTF-8 code page makes captured console text comparable with UTF-8 literals. The buffer is
  // the working buffer that every read_set_packets call here is given.
  void SetUp() override {
    set_console_code_page(platform::kCodePageUtf8);
    buffer.reset(new uint8_t[kReadBufferBytes]);
  }
  std::u16string path(size_t i) const {
    // The index becomes one digit, '0' + i, so i stays below 10. File 0 is set.vol0+1.pa3.
    return dir / (u"set.vol" + std::u16string(1, u'0' + char16_t(i)) + u"+1.pa3");
  }
  // Reads the files as the PAR files of a set with the test set's ID and
  // file count.
  run_status read(const std::vector<std::string>& contents, int flags = 0) {
    return read_as(contents, set.id(), set.files().size(), flags);
  }
  run_status read_as(const std::vector<std::string>& contents, uint32_t set_id, size_t file_count,
              int flags = 0) {
    // Assigning a fresh recovery_set keeps the par and files references valid, because they name
    // members of this same object. A second read in one test starts from an empty path list.
    read_set = recovery_set{};
    for (size_t i = 0; i < contents.size(); ++i) {
      write_bytes(path(i), contents[i]);
      // Every written file is listed and counted. Some tests check that reading takes useless
      // files back out.
      add_file_path(par.paths, path(i));
      ++par.par_count;
    }
    read_set.parameters.set_id = set_id;
    read_set.parameters.file_count = int32_t(file_count);
    // allocate_file_table sizes the table from file_count, so it must run after the parameters are
    // set.
    EXPECT_EQ(allocate_file_table(read_set), run_status::ok);
    return read_set_packets(read_set, buffer.get(), creator, comment, flags);
  }
  Seen seen(size_t i) const {
    const file_entry& f = files[i];
    // The two reserved name values become readable markers. Any other value is an offset into
    // read_set.names.
    std::u16string name = f.name == kNameNotSeen   ? u"<none>"
                          : f.name == kNameNotUtf8 ? u"<not utf-8>"
                                                   : std::u16string(name_at(read_set.names, f.name));
    return {name, f.size, f.description};
  }
  std::vector<std::u16string> listed() const {
    std::vector<std::u16string> out;
    // Walks the path list by offsets, with next_name giving the start of the following path.
    for (int at = 0; at < par.paths.length; at = next_name(par.paths, at))
      out.emplace_back(name_at(par.paths, at));
    return out;
  }

  TempDir dir;
  recovery_set read_set;
  ParFileList& par = read_set.par;
  const OwnedTable<file_entry>& files = read_set.files;
  std::unique_ptr<uint8_t[]> buffer;
  std::string creator;
  std::u16string comment;
  // Three files, slice size 64 and 2 recovery blocks. The empty file checks a description with no
  // slices.
  TestSet set{{{"a.txt", "abc"}, {"dir/b.bin", std::string(100, 'b')}, {"empty", ""}}, 64, 2};
  const Seen a{u"a.txt", 3, packet_read::intact}, b{u"dir/b.bin", 100, packet_read::intact},
      empty{u"empty", 0, packet_read::intact};
};

// An index file alone must fill every description and print only the creator line.
TEST_F(SetPackets, CleanIndexFile) {
  ConsoleCapture console;
  ASSERT_EQ(read({set.index_file()}), run_status::ok);
  EXPECT_EQ(seen(0), a);
  EXPECT_EQ(seen(1), b);
  EXPECT_EQ(seen(2), empty);
  uint8_t md5[16];
  md5_compute("abc", 3, md5);
  EXPECT_EQ(std::memcmp(files[0].md5, md5, 16), 0);
  // The head CRC read from the description must equal the one TestSet wrote.
  EXPECT_EQ(files[0].head_crc, 0x352441C2u);
  EXPECT_EQ(creator, "trelka v1.2.1");
  EXPECT_EQ(console.text(), "Creator : trelka v1.2.1\n");
  EXPECT_EQ(listed(), std::vector<std::u16string>{path(0)});
  EXPECT_EQ(par.par_count, 1);
}

TEST_F(SetPackets, GarbageBeforeBetweenAndAfterPackets) {
  ConsoleCapture console;
  // The gaps differ in length. Seed 8 gives 1 + 296 % 500 = 297 bytes and seed 9 gives 334, so
  // packets start at unrelated offsets.
  std::string file = garbage(1000, 7);
  uint32_t seed = 8;
  for (const std::string& p : {set.description(0), set.slice_checksums(0), set.description(1),
                               set.main_packet(), set.description(2), set.creator()})
  {
    file += p + garbage(1 + seed * 37 % 500, seed);
    ++seed;
  }
  // A lone magic and a header with an impossible length among the garbage.
  file += std::string("PAR3\0\x40", 6) + garbage(40, 99);
  file += std::string("PAR3\0\x40\xFF\xFF\xFF\xFF\x7F", 11) + garbage(40, 98);
  ASSERT_EQ(read({file}), run_status::ok);
  EXPECT_EQ(seen(0), a);
  EXPECT_EQ(seen(1), b);
  EXPECT_EQ(seen(2), empty);
  EXPECT_EQ(creator, "trelka v1.2.1");
}

TEST_F(SetPackets, PacketsOfAnotherSet) {
  ConsoleCapture console;
  // The other set's packets must be ignored by a reader given set.id(), even where they sit
  // between ours.
  TestSet other{{{"x", "1"}, {"y", "2"}, {"z", "3"}}, 64, 2};
  const std::string mixed = other.index_file() + set.description(0) + other.description(1) +
                            set.description(1) + set.description(2) + other.index_file();
  // Without a creator of our set the reading goes through every file.
  ASSERT_EQ(read({mixed, other.index_file(), set.description(1)}), run_status::ok);
  EXPECT_EQ(seen(0), a);
  EXPECT_EQ(seen(1), b);
  EXPECT_EQ(seen(2), empty);
  EXPECT_TRUE(creator.empty());
  // The file of the other set alone leaves the list and the count.
  EXPECT_EQ(listed(), (std::vector<std::u16string>{path(0), path(2)}));
  EXPECT_EQ(par.par_count, 2);
}

TEST_F(SetPackets, UnreadableFilesLeaveTheList) {
  ConsoleCapture console;
  ASSERT_EQ(read({garbage(100), set.index_file()}), run_status::ok);
  // The second call rereads the list the first read left, without rewriting any file, while
  // path(0) is gone from disk.
  platform::delete_file(path(0));
  ASSERT_EQ(read_set_packets(read_set, buffer.get(), creator, comment, 0), run_status::ok);
  EXPECT_EQ(listed(), std::vector<std::u16string>{path(1)});
  EXPECT_EQ(par.par_count, 1);
}

TEST_F(SetPackets, BurstsInADescriptionAreRepaired) {
  ConsoleCapture console;
  const std::string desc = set.description(1);
  for (size_t length = 1; length <= 8; ++length) {
    // Every burst of 1 to 8 bytes at every fifth offset from 23 to the end must be repaired. For
    // example, length 8 at offset 23 flips bytes 23 to 30.
    for (size_t at = 23; at + length <= desc.size(); at += 5) {
      std::string damaged = desc;
      damage(damaged, at, length);
      ASSERT_EQ(read({garbage(30) + damaged + garbage(30, 2)}), run_status::ok);
      EXPECT_EQ(seen(1), (Seen{u"dir/b.bin", 100, packet_read::corrected}))
          << at << "+" << length;
    }
  }
  std::string twice = desc;
  // Two bursts far apart, at the start and on the last byte, are not repaired, so file 1 stays
  // undescribed.
  damage(twice, 23, 2);
  damage(twice, desc.size() - 1, 1);
  ASSERT_EQ(read({twice}), run_status::ok);
  EXPECT_EQ(seen(1).name, u"<none>");
}

TEST_F(SetPackets, RepairedPacketsAreSkippedWithTheirBytesPutBack) {
  ConsoleCapture console;
  // The last 6 bytes of each packet were overwritten by the start of the
  // next one: another set's packet, then one of ours.
  TestSet other{{{"x", "1"}}, 64};
  const std::string first = other.packet(packet_creator, "1234567890");
  const std::string second = set.description(0);
  // Each cut packet is followed at once by the next. Reading a cut packet at its full length would
  // swallow 6 bytes of its successor, so those bytes must be scanned again.
  const std::string file = first.substr(0, first.size() - 6) +
                           second.substr(0, second.size() - 6) + set.description(1);
  ASSERT_EQ(read({file}), run_status::ok);
  EXPECT_EQ(seen(0), (Seen{u"a.txt", 3, packet_read::corrected}));
  EXPECT_EQ(seen(1), b);
}

TEST_F(SetPackets, DuplicateAndConflictingDescriptions) {
  ConsoleCapture console;
  std::string corrected_a = set.description_as(0, "wrong", "abcd");
  // A repaired description with the wrong name and content, followed later by an intact one for
  // the same index.
  damage(corrected_a, 30, 4);
  std::string corrected_b = set.description_as(1, "also wrong", "x");
  damage(corrected_b, 30, 4);
  const std::string first = corrected_a + set.description(1) + set.description(0) +
                            set.description_as(1, "later", "later") + corrected_b;
  // The second file's description of file 2 is the only one for that index, so its name is kept.
  ASSERT_EQ(read({first, set.description_as(2, "other name", "")}), run_status::ok);
  EXPECT_EQ(seen(0), a);   // intact copy replaced the corrected one
  EXPECT_EQ(seen(1), b);   // the first intact copy stays
  EXPECT_EQ(seen(2), (Seen{u"other name", 0, packet_read::intact}));
}

TEST_F(SetPackets, ReadingStopsOnceEverythingIsKnown) {
  ConsoleCapture console;
  ASSERT_EQ(read({set.index_file(), garbage(100)}), run_status::ok);
  // The second file was never read, so it was not found to be useless.
  EXPECT_EQ(par.par_count, 2);
  std::string without_creator = set.index_file();
  // index_file ends with the creator packet, so cutting its length removes exactly that packet.
  // Reading then goes on to the garbage file, which is dropped.
  without_creator.resize(without_creator.size() - set.creator().size());
  ASSERT_EQ(read({without_creator, garbage(100)}), run_status::ok);
  EXPECT_EQ(par.par_count, 1);
}

TEST_F(SetPackets, PacketsAcrossWindowBoundaries) {
  ConsoleCapture console;
  std::string file;
  const std::string packets[] = {set.description(0), set.description(1), set.description(2),
                                 set.creator()};
  for (size_t i = 0; i < 4; ++i) {
    // Each packet starts 20 bytes before a multiple of kReadStep, so it crosses a window boundary.
    // The garbage length makes up whatever the previous packet left.
    const size_t boundary = (i + 1) * kReadStep;
    file += garbage(boundary - file.size() - 20, uint32_t(i)) + packets[i];
  }
  file += garbage(kReadStep / 3, 77);
  ASSERT_EQ(read({file}), run_status::ok);
  EXPECT_EQ(seen(0), a);
  EXPECT_EQ(seen(1), b);
  EXPECT_EQ(seen(2), empty);
  EXPECT_FALSE(creator.empty());
}

TEST_F(SetPackets, LongPacketsAreCheckedFromTheFile) {
  ConsoleCapture console;
  // The body is 1000 bytes longer than the read buffer, so the packet cannot be checked from
  // memory.
  const std::string block = set.packet(packet_recovery_block, garbage(kReadBufferBytes + 1000, 5));
  const std::string after = set.description(1) + set.description(2) + set.creator();
  ASSERT_EQ(read({set.description(0) + garbage(10) + block + after}), run_status::ok);
  EXPECT_EQ(seen(0), a);
  EXPECT_EQ(seen(1), b);
  EXPECT_EQ(seen(2), empty);

  // A long packet that fails its check is no packet: what follows its header
  // is scanned. At levels 1 and 3 long packets are not checked, so the same
  // header hides what it claims to hold.
  std::string fake = set.packet(packet_recovery_block, garbage(kReadBufferBytes, 6));
  // The header size depends on the body length, so this is where the fake body starts.
  const size_t body_at = packet_header_size(uint32_t(kReadBufferBytes));
  // The packet was built before this replacement, so its check now fails.
  fake.replace(body_at + 100, set.description(0).size(), set.description(0));
  ASSERT_EQ(read({fake + after}), run_status::ok);
  EXPECT_EQ(seen(0), a);
  ASSERT_EQ(read({fake + after}, kSkipLongPackets), run_status::ok);
  EXPECT_EQ(seen(0).name, u"<none>");
  EXPECT_EQ(seen(1), b);
  // A long packet reaching past the end of the file is dropped.
  ASSERT_EQ(read({set.description(1) + fake.substr(0, fake.size() - 1)}, kSkipLongPackets), run_status::ok);
  EXPECT_EQ(seen(0), a);
}

TEST_F(SetPackets, CreatorAndCommentArePrintedWithoutControlCharacters) {
  ConsoleCapture console;
  // The literal is split after \x9B because the hex escape would otherwise take in the following
  // "e".
  const std::string texts = set.packet(packet_creator, "me\x1B[2J\n") +
                            set.comment("line\nnext\r\x7F\xC2\x9B" "end") +
                            set.comment("second comment") + set.packet(packet_creator, "other");
  ASSERT_EQ(read({texts}), run_status::ok);
  // ESC and the newline become spaces. CR, DEL and the two-byte C1 control become three spaces.
  // Only the first creator and the first comment are printed.
  EXPECT_EQ(console.text(), "Creator : me [2J \nComment : line next   end\n");
}

TEST_F(SetPackets, LongCommentsAreCutAtACharacterBoundary) {
  ConsoleCapture console;
  std::string cyrillic;
  for (int i = 0; i < 250; ++i) cyrillic += "\xD0\xB6";   // 500 bytes
  ASSERT_EQ(read({set.comment(cyrillic)}), run_status::ok);
  // The 500-byte comment is kept as 191 whole two-byte characters, never half of one.
  EXPECT_EQ(comment, std::u16string(191, u'\x436'));
  // A comment that is not valid UTF-8 is ignored, so the later valid one is kept.
  ASSERT_EQ(read({set.comment("bad \xFF here") + set.comment("good")}), run_status::ok);
  EXPECT_EQ(comment, u"good");
}

TEST_F(SetPackets, NamesAreSanitisedOnlyWhenAsked) {
  ConsoleCapture console;
  const std::string file = set.description_as(0, "../up", "abc") + set.description(1) +
                           set.description_as(2, "bad\xFF", "");
  ASSERT_EQ(read({file}), run_status::ok);
  EXPECT_EQ(seen(0).name, u"../up");
  EXPECT_EQ(seen(2).name, u"<not utf-8>");
  // Drops the first read's output so the check below sees only the sanitised read.
  console.take();
  ASSERT_EQ(read({file}, kSanitizeNames), run_status::ok);
  EXPECT_EQ(seen(0).name, u"up");
  // Sanitising also turns the packet's "/" separator into the platform separator.
  EXPECT_EQ(seen(1).name, u"dir" + std::u16string(1, platform::kSeparator) + u"b.bin");
  EXPECT_EQ(console.text(), "\nchecking filename...\nfile 0: sanitized to \"up\"\n");
}

TEST_F(SetPackets, IndexWidthFollowsTheFileCount) {
  ConsoleCapture console;
  // With 256 files every index takes 2 bytes.
  std::vector<TestInput> inputs;
  for (int i = 0; i < 256; ++i) {
    char name[8];
    // Names run from f1000 to f1255, five characters, which fit the 8-byte buffer.
    std::snprintf(name, sizeof name, "f%d", 1000 + i);
    inputs.push_back({name, "x"});
  }
  TestSet wide{inputs, 8};
  std::string file;
  for (size_t i : {0, 1, 255}) file += wide.description(i);
  ASSERT_EQ(read_as({file}, wide.id(), 256), run_status::ok);
  EXPECT_EQ(seen(0).name, u"f1000");
  EXPECT_EQ(seen(1).name, u"f1001");
  EXPECT_EQ(seen(255).name, u"f1255");
  // Only indices 0, 1 and 255 were described, so index 2 stays unseen.
  EXPECT_EQ(seen(2).name, u"<none>");
}

}  // namespace
