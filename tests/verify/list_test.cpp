/*
 * Runs list_recovery_set in process on bytes built by TestSet and written to set.pa3, capturing
 * console output. Each check compares the exit code and the text that follows the "Replace range"
 * line. Codes seen here are 0 when listed, 1 when no valid set or an impossible count is found, 2
 * on cancel and 4 when packets are missing. Lost file descriptions show as "? ? : Unknown" rows,
 * and damage that leaves the needed packets readable must not change the listing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/console.h"
#include "common/run_context.h"
#include "format/bodies.h"
#include "format/packet.h"
#include "platform/platform.h"
#include "set/test_set.h"
#include "verify/list_recovery_set.h"

namespace {

class ListCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // The UTF-8 console code page makes the captured text of names the same on every platform.
    set_console_code_page(platform::kCodePageUtf8);
    run.recovery_path = dir / u"set.pa3";
  }
  // The listing after the set parameters, which depend on the set ID.
  std::string list(const std::string& content, bool hashes, int expected) {
    write_bytes(run.recovery_path, content);
    ConsoleCapture console;
    std::u16string comment;
    EXPECT_EQ(list_recovery_set(run, comment, hashes), expected);
    const std::string& text = console.text();
    const size_t table = text.find("Replace range");
    // The lines before and including "Replace range" depend on the set ID and parameters, so they
    // are dropped. When the line is absent (no set found) the whole text is returned.
    return table == std::string::npos ? text : text.substr(text.find('\n', table) + 1);
  }

  TempDir dir;
  run_context run;
  // Slice size 8: a.txt (8 bytes) takes 1 slice, b/c.bin (9 bytes) takes 2, and the empty file and
  // the folder take none. That gives the 3 slices and 3 source blocks in the expected listings.
  TestSet set{{{"a.txt", std::string(8, 'a')},
               {"b/c.bin", std::string(9, 'c')},
               {"e", ""},
               {"sub/", ""}},
              8};
};

TEST_F(ListCommand, ListsTheSet) {
  EXPECT_EQ(list(set.index_file(), false, 0),
            "Creator : trelka v1.2.1\n"
            "\nInput File count: 4\n"
            "         size  slice :  file name\n"
            "            8      1 : \"a.txt\"\n"
            "            9      2 : \"b/c.bin\"\n"
            "            0      0 : \"e\"\n"
            "            0      0 : \"sub/\"\n"
            "\nInput File Slice count\t: 3\n"
            "Source Block count\t: 3\n"
            "\nListed successfully\n");
}

TEST_F(ListCommand, ListsHashes) {
  // The appended comment packet adds the Comment line, and /h adds a 32-character MD5 column.
  EXPECT_EQ(list(set.index_file() + set.comment("for you"), true, 0),
            "Creator : trelka v1.2.1\n"
            "Comment : for you\n"
            "\nInput File count: 4\n"
            "         size  slice               hash               :  file name\n"
            "            8      1 " + set.md5_hex(0) + " : \"a.txt\"\n"
            "            9      2 " + set.md5_hex(1) + " : \"b/c.bin\"\n"
            "            0      0                                  : \"e\"\n"
            "            0      0                                  : \"sub/\"\n"
            "\nInput File Slice count\t: 3\n"
            "Source Block count\t: 3\n"
            "\nListed successfully\n");
}

TEST_F(ListCommand, OnlyTheMainPacket) {
  const std::string unknown = "            ?      ? : Unknown\n";
  // The Main packet gives the file count of 4 but no description, so each file is an Unknown row,
  // the counts are 0 and the exit code is 4.
  EXPECT_EQ(list(set.main_packet(), false, 4),
            "\nInput File count: 4\n"
            "         size  slice :  file name\n" +
                unknown + unknown + unknown + unknown +
                "\nInput File Slice count\t: 0\n"
                "Source Block count\t: 0\n"
                "\nSome packets are missing.\n");
  EXPECT_NE(list(set.main_packet(), true, 4)
                .find("            ?      ?                 ?                : Unknown\n"),
            std::string::npos);
}

TEST_F(ListCommand, OtherFilesOfTheSetAreNotOpened) {
  // A volume file holding the full index lies next to set.pa3, yet files it describes still show
  // as Unknown.
  write_bytes(dir / u"set.vol0+1.pa3", set.index_file());
  const std::string listed = list(set.main_packet() + set.description(0), false, 4);
  EXPECT_NE(listed.find("\"a.txt\""), std::string::npos);
  EXPECT_NE(listed.find("Unknown"), std::string::npos);
}

TEST_F(ListCommand, DamagedFilesListTheSame) {
  const std::string clean = list(set.index_file(), false, 0);
  const std::string file = set.index_file();
  std::string inserted = garbage(3000) + file;
  // The 500 bytes land 10 bytes past the length of the first description, counted from the end of
  // the 3000-byte prefix.
  inserted.insert(garbage(3000).size() + set.description(0).size() + 10, garbage(500, 2));
  inserted += garbage(70, 3);
  // Cut out: a piece of a slice checksum packet (the packet is lost, the
  // listing is not), and a burst in the Main packet.
  std::string cut = file;
  const size_t checksums = cut.find(set.slice_checksums(1));
  // Cuts 7 bytes starting 30 bytes into the slice checksum packet of file 1.
  cut.erase(checksums + 30, 7);
  std::string burst = file;
  // Overwrites 5 bytes starting 25 bytes into the first copy of the Main packet.
  damage(burst, burst.find(set.main_packet()) + 25, 5);
  for (const std::string& damaged : {inserted, cut, burst})
    EXPECT_EQ(list(damaged, false, 0), clean);
}

TEST_F(ListCommand, NoSetFound) {
  // A description without any Main packet is not a set: exit 1.
  EXPECT_EQ(list(garbage(100) + set.description(0), false, 1), "valid file is not found\n");
}

TEST_F(ListCommand, SetOfOnlyEmptyFilesAndFolders) {
  // With only an empty file and a folder the slice size is 0, and both counts are 0.
  TestSet empty{{{"e", ""}, {"f/", ""}}, 0};
  EXPECT_EQ(list(empty.index_file(), false, 0),
            "Creator : trelka v1.2.1\n"
            "\nInput File count: 2\n"
            "         size  slice :  file name\n"
            "            0      0 : \"e\"\n"
            "            0      0 : \"f/\"\n"
            "\nInput File Slice count\t: 0\n"
            "Source Block count\t: 0\n"
            "\nListed successfully\n");
}

// A Main packet alone, claiming files as a crafted one of 60 bytes may.
std::string main_claiming(uint32_t files) {
  uint8_t body[16];
  // The 16-byte buffer holds the body; set ID 0x1234 is arbitrary for these tests.
  const size_t n = put_main_body(body, {4, files, 0});
  return make_packet(0x1234, packet_main, std::string_view(reinterpret_cast<char*>(body), n));
}

TEST_F(ListCommand, MoreFilesThanTheFileCanDescribe) {
  // Every count from 65537 up is rejected as no valid file (exit 1), while 65536 is accepted.
  for (uint32_t files : {268435455u, 100000000u, 262144u, 65537u})
    EXPECT_EQ(list(main_claiming(files), false, 1), "valid file is not found\n") << files;
  // As many as fit the read buffer's space are listed as lost.
  const std::string listed = list(main_claiming(65536), false, 4);
  size_t rows = 0;
  // Each search restarts one byte past the last hit, so every Unknown row is counted once.
  for (size_t at = listed.find(": Unknown\n"); at != std::string::npos;
       at = listed.find(": Unknown\n", at + 1))
    ++rows;
  EXPECT_EQ(rows, 65536u);
}

TEST_F(ListCommand, CancelEndsTheListing) {
  // The scripted "c" key stops the long listing of 65536 rows, which ends with "cancel" and exit
  // code 2.
  ScriptedKeys keys("c");
  const std::string listed = list(main_claiming(65536), false, 2);
  EXPECT_TRUE(listed.ends_with("cancel\n")) << listed.substr(listed.size() - 100);
}

TEST_F(ListCommand, NameTooLongForAPathIsNotListedAsAName) {
  // A description of file 0 with a 100000-character name comes first. File 0 is then listed as
  // Unknown with exit 4, other rows as usual, and no "too long" message appears.
  const std::string listed =
      list(set.description_as(0, std::string(100000, 'n'), "a") + set.index_file(), false, 4);
  EXPECT_NE(listed.find("Input File count: 4\n"
                        "         size  slice :  file name\n"
                        "            ?      ? : Unknown\n"
                        "            9      2 : \"b/c.bin\"\n"),
            std::string::npos)
      << listed;
  EXPECT_EQ(listed.find("too long"), std::string::npos);
}

TEST_F(ListCommand, SizesNoSetCanHave) {
  // 2^40 bytes at slice size 8 are 2^37 slices: no table may be sized from
  // a count that wrapped.
  file_description huge;
  // 2^40 bytes divided into slices of 8 bytes gives 2^37 slices. The listing must end with the
  // "too large" message and exit 1.
  huge.size = uint64_t(1) << 40;
  huge.name = "huge";
  std::string body(file_description_body_size(1, huge.size, 4), '\0');
  put_file_description_body(reinterpret_cast<uint8_t*>(body.data()), 1, huge);
  const std::string listed =
      list(set.packet(packet_file_description, body) + set.index_file(), false, 1);
  EXPECT_TRUE(listed.ends_with("slice count is too large\n")) << listed;
}

TEST_F(ListCommand, ControlCharactersInNamesAreNotPrinted) {
  // ESC, BEL and the newline each print as a space: "a\x1B]0;x\x07\nb" lists as "a ]0;x  b".
  TestSet odd{{{"a\x1B]0;x\x07\nb", "z"}}, 8};
  EXPECT_NE(list(odd.index_file(), false, 0).find("            1      1 : \"a ]0;x  b\"\n"),
            std::string::npos);
}

}  // namespace
