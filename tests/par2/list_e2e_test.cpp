// The list command of the built trelka on PAR2 sets: sets that Debian's par2
// made, named by any of their files, and hand-built ones with what par2 does
// not write (files only checked, empty files, Unicode names and comments,
// files without a description).
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "e2e/run_trelka.h"
#include "par2/packet_builder.h"
#include "par2/par2_set.h"

namespace {

namespace fs = std::filesystem;
using namespace par2_test;

const fs::path kPar2 = "/usr/bin/par2";

std::string as_string(const bytes& b) { return std::string(b.begin(), b.end()); }
bytes as_bytes(std::string_view s) { return bytes(s.begin(), s.end()); }

std::string hex(const par2_hash& h) {
  std::string out;
  char digits[3];
  for (uint8_t b : h) {
    std::snprintf(digits, sizeof digits, "%02X", b);
    out += digits;
  }
  return out;
}

// The listing of the named file from the set ID on, with its exit code.
std::string list(const fs::path& dir, const fs::path& name, bool hashes, int expected_exit) {
  std::vector<std::u16string> args{u"l", u"/uo"};
  if (hashes) args.push_back(u"/h");
  args.push_back(name.u16string());
  const RunResult result = run_trelka(dir, args);
  EXPECT_EQ(result.exit_code, expected_exit) << result.output;
  const size_t from = result.output.find("Recovery Set ID");
  return from == std::string::npos ? result.output : result.output.substr(from);
}

std::string heading(size_t files, bool hashes) {
  return "\nInput File count: " + std::to_string(files) + "\n" +
         (hashes ? "         size  slice               hash               :  file name\n"
                 : "         size  slice :  file name\n");
}

std::string row(const std::string& name, const bytes& content, uint64_t slice_size, bool hashes) {
  if (content.empty())
    return (hashes ? "            0      0                                  : \""
                   : "            0      0 : \"") + name + "\"\n";
  char numbers[48];
  std::snprintf(numbers, sizeof numbers, "%13zu %6" PRIu64 " ", content.size(),
                (content.size() + slice_size - 1) / slice_size);
  return numbers + (hashes ? hex(md5_of(content)) + " " : "") + ": \"" + name + "\"\n";
}

std::string unknown_row(bool hashes) {
  return hashes ? "            ?      ?                 ?                : Unknown\n"
                : "            ?      ? : Unknown\n";
}

std::string counts(uint64_t slices, uint64_t blocks, bool complete) {
  return "\nInput File Slice count\t: " + std::to_string(slices) +
         "\nSource Block count\t: " + std::to_string(blocks) +
         (complete ? "\n\nListed successfully\n" : "\n\nSome packets are missing.\n");
}

constexpr uint64_t kSlice = 4096;

class ListPar2Made : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kPar2)) GTEST_SKIP() << "par2 is not installed";
    inputs_ = {{"a.bin", pseudo_random(100000, 1)},
               {"sub/b.txt", as_bytes("hello\n")},
               {"sub/deeper/\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88.txt",
                pseudo_random(3000, 2)},
               {"empty", {}}};
    for (const test_file& file : inputs_) {
      const fs::path path = dir_.path() / fs::path(std::u8string(file.name.begin(), file.name.end()));
      fs::create_directories(path.parent_path());
      write_all(path, as_string(file.content));
    }
    const std::string command = "cd '" + dir_.path().string() + "' && " + kPar2.string() +
                                " create -q -q -R -s4096 -r10 set.par2 a.bin sub empty >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    par2_collection sets;
    par2_scan_counts scanned;
    ASSERT_TRUE(par2_read_file(sets, 0, (dir_.path() / "set.par2").u16string(), scanned));
    ASSERT_EQ(sets.sets.size(), 1u);
    set_lines_ = "Recovery Set ID\t\t: " + hex(sets.sets[0].set_id) +
                 "\nInput File Slice size\t: 4096\nCreator : " + sets.sets[0].creator + "\n";
  }

  // The files par2 described (it leaves empty ones out), in the order of
  // their IDs, which is that of its Main packet.
  std::vector<test_file> described() const {
    std::vector<test_file> out;
    std::copy_if(inputs_.begin(), inputs_.end(), std::back_inserter(out),
                 [](const test_file& f) { return !f.content.empty(); });
    std::sort(out.begin(), out.end(),
              [](const test_file& x, const test_file& y) { return file_id(x) < file_id(y); });
    return out;
  }

  TempDir dir_;
  std::vector<test_file> inputs_;
  std::string set_lines_;
};

TEST_F(ListPar2Made, AnyFileOfTheSetUnderAnyNameListsIt) {
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(dir_.path()))
    if (entry.path().extension() == ".par2") names.push_back(entry.path().filename());
  ASSERT_GE(names.size(), 2u);
  fs::copy_file(dir_.path() / names.back(), dir_.path() / "renamed.dat");
  names.push_back("renamed.dat");

  for (const bool hashes : {false, true}) {
    std::string expected = set_lines_ + heading(3, hashes);
    for (const test_file& file : described()) expected += row(file.name, file.content, kSlice, hashes);
    expected += counts(27, 27, true);
    for (const fs::path& name : names) EXPECT_EQ(list(dir_.path(), name, hashes, 0), expected) << name;
  }
}

// A file that kept the Main packet and one file's description: the others
// are unknown, though the whole index lies beside it.
TEST_F(ListPar2Made, FileWithOnlySomeOfThePackets) {
  const bytes index = as_bytes(read_all(dir_.path() / "set.par2"));
  const test_file& kept = inputs_[0];
  bytes part;
  par2_scan_counts scanned;
  par2_scan_bytes(index, [&](const par2_packet_view& p) {
    const bool of_kept = (p.type == par2_type::file_description ||
                          p.type == par2_type::slice_checksums) &&
                         std::equal(p.body.begin(), p.body.begin() + 16, file_id(kept).begin());
    if (p.type == par2_type::main || p.type == par2_type::creator || of_kept)
      part.insert(part.end(), index.begin() + ptrdiff_t(p.offset),
                  index.begin() + ptrdiff_t(p.offset + p.length));
  }, scanned);
  write_all(dir_.path() / "part.par2", as_string(part));

  std::string expected = set_lines_ + heading(3, true);
  for (const test_file& file : described())
    expected += file.name == kept.name ? row(file.name, file.content, kSlice, true) : unknown_row(true);
  expected += counts(25, 25, false);
  EXPECT_EQ(list(dir_.path(), "part.par2", true, 4), expected);
}

// A cancel while the named file's PAR2 packets are read ends the list
// before anything of the set is printed.
TEST_F(ListPar2Made, CancelWhileReading) {
  for (const char* signal : {"INT", "TERM"}) {
    const RunResult result =
        run_trelka_hooked(dir_.path(), {u"l", u"set.par2"}, std::string("scanning:") + signal);
    EXPECT_EQ(result.exit_code, 2) << result.output;
    EXPECT_TRUE(result.output.ends_with("cancel\n")) << result.output;
    EXPECT_EQ(result.output.find("Recovery Set ID"), std::string::npos) << result.output;
  }
}

// Recovery files of other tools: an empty file and a file only checked
// (after the recovery set's), a Unicode name that wins over the ASCII one,
// a Unicode comment that stands for the ASCII one, a file the Main packet
// lists without a description, all after some bytes of something else.
TEST(ListPar2Built, WhatPar2DoesNotWrite) {
  const uint64_t slice = 1024;
  const test_file data{"data.bin", pseudo_random(10000, 3)};
  const test_file empty{"empty", {}};
  const test_file other{"notes/other.txt", pseudo_random(2000, 4)};
  const par2_hash lost = hash_of(0x11);
  const par2_hash set_id = hash_of(0x5A);
  const std::vector<par2_hash> recovery{file_id(data), file_id(empty), lost};
  const std::vector<par2_hash> others{file_id(other)};
  const bytes file = concat({
      pseudo_random(333, 5),
      packet(set_id, par2_type::main, main_body(slice, recovery, others).data),
      packet(set_id, par2_type::file_description, description_body(data).data),
      packet(set_id, par2_type::slice_checksums, checksum_body(data, slice).data),
      packet(set_id, par2_type::file_description, description_body(empty).data),
      packet(set_id, par2_type::file_description, description_body(other).data),
      packet(set_id, par2_type::slice_checksums, checksum_body(other, slice).data),
      packet(set_id, par2_type::unicode_filename,
             body().hash(file_id(data)).utf16(u"d\u00E1ta\tx.bin").data),
      packet(set_id, par2_type::creator, body().text("maker 1.0").data),
      packet(set_id, par2_type::ascii_comment, body().text("plain").data),
      packet(set_id, par2_type::unicode_comment, body().hash({}).utf16(u"Kom\u00E9nt").data),
  });
  TempDir dir;
  write_all(dir.path() / "x.vol03+04.par2", as_string(file));

  for (const bool hashes : {false, true}) {
    const std::string expected = "Recovery Set ID\t\t: " + hex(set_id) +
                                 "\nInput File Slice size\t: 1024\n"
                                 "Creator : maker 1.0\n"
                                 "Comment : Kom\xC3\xA9nt\n" +
                                 heading(4, hashes) +
                                 row("d\xC3\xA1ta x.bin", data.content, slice, hashes) +
                                 row("empty", {}, slice, hashes) + unknown_row(hashes) +
                                 row("notes/other.txt", other.content, slice, hashes) +
                                 counts(12, 10, false);
    EXPECT_EQ(list(dir.path(), "x.vol03+04.par2", hashes, 4), expected);
  }
}

// trelka's own sets made with /p2 carry PAR2 packets too: they stay trelka's.
TEST(ListPar2Built, TrelkaSetWithPar2PacketsIsListedAsTrelkas) {
  TempDir dir;
  write_all(dir.path() / "a.bin", as_string(pseudo_random(5000, 6)));
  const RunResult created = run_trelka(dir.path(), {u"c", u"/p2", u"/rr10", u"set.pa3", u"a.bin"});
  ASSERT_EQ(created.exit_code, 0) << created.output;
  const std::string listing = list(dir.path(), "set.pa3", false, 0);
  EXPECT_NE(listing.find("\nReplace range\t\t: "), std::string::npos) << listing;
  EXPECT_NE(listing.find("\nCreator : trelka v"), std::string::npos) << listing;
}

}  // namespace
