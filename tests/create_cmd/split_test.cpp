// Split files: pieces of at most the split size beside each larger input
// file, and their removal after a failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "create/split_files.h"
#include "create_support.h"

namespace {

using create_test::read_file;

class Split : public create_test::InputFolder {
 protected:
  bool exists(std::string_view name) const { return std::filesystem::exists(dir_.path() / name); }
  std::vector<file_entry> files_;
};

TEST_F(Split, PiecesHoldTheFileInOrder) {
  // 2001 bytes at 1000 make pieces .001 and .002 of 1000 bytes and .003 of one; the 1000-byte file
  // and the empty one get none.
  plan.split_size = 1000;
  const std::string big = create_test::random_bytes(2001, 1);
  files_ = {add("a.bin", std::string(1000, 'a')), add("b.bin", big), add("c.bin", "")};
  // A stale piece is expected to be overwritten with the new content.
  create_test::write_file(dir_.path() / "b.bin.002", "an old piece, replaced");
  split_stop stop;
  ASSERT_EQ(split_input_files(plan, files_.data(), stop), run_status::ok) << console_.text();
  // A file of exactly the split size is not split.
  EXPECT_FALSE(exists("a.bin.001"));
  EXPECT_EQ(read_file(dir_.path() / "b.bin.001"), big.substr(0, 1000));
  EXPECT_EQ(read_file(dir_.path() / "b.bin.002"), big.substr(1000, 1000));
  EXPECT_EQ(read_file(dir_.path() / "b.bin.003"), big.substr(2000));
  EXPECT_FALSE(exists("b.bin.004"));
  EXPECT_EQ(read_file(dir_.path() / "b.bin"), big);
  EXPECT_NE(console_.text().find("split file\r"), std::string::npos);
}

TEST_F(Split, TooManyPiecesWritesNothing) {
  // b.bin would need 1000 pieces, one past the 999 allowed; a.bin, which needs only three, got
  // none, so the count is checked before writing, and stop.file stays -1.
  plan.split_size = 4;
  files_ = {add("a.bin", std::string(12, 'a')), add("b.bin", std::string(4000, 'b'))};
  split_stop stop;
  EXPECT_EQ(split_input_files(plan, files_.data(), stop), run_status::error);
  EXPECT_EQ(console_.text(), "too many split file, 1\n");
  EXPECT_FALSE(exists("a.bin.001"));
  EXPECT_EQ(stop.file, -1);
  remove_split_files(plan, files_.data(), stop);
}

// 999 pieces are allowed.
TEST_F(Split, NineHundredNinetyNinePieces) {
  // 3996 / 4 = 999 pieces, the last one named .999.
  plan.split_size = 4;
  files_ = {add("a.bin", std::string(3996, 'a'))};
  split_stop stop;
  ASSERT_EQ(split_input_files(plan, files_.data(), stop), run_status::ok);
  EXPECT_TRUE(exists("a.bin.999"));
  EXPECT_EQ(read_file(dir_.path() / "a.bin.999"), "aaaa");
}

// A piece must never replace another input file.
TEST_F(Split, PieceNamedLikeAnInputFileIsRefused) {
  plan.split_size = 100;
  // d needs .001 to .003, which clash with two inputs; the message names d.003, first in file
  // order, and no piece is written.
  files_ = {add("d", std::string(250, 'd')), add("d.003", "input"), add("d.002", "input too")};
  split_stop stop;
  EXPECT_EQ(split_input_files(plan, files_.data(), stop), run_status::error);
  EXPECT_EQ(console_.text(), "filename is invalid, d.003\n");
  EXPECT_EQ(read_file(dir_.path() / "d.003"), "input");
  EXPECT_FALSE(exists("d.001"));
}

TEST_F(Split, InputNamedBeyondThePiecesIsKept) {
  plan.split_size = 100;
  // e needs only .001 and .002, so the input e.003 is no clash.
  files_ = {add("e", std::string(150, 'e')), add("e.003", "x")};
  split_stop stop;
  ASSERT_EQ(split_input_files(plan, files_.data(), stop), run_status::ok) << console_.text();
  EXPECT_EQ(read_file(dir_.path() / "e.003"), "x");
  EXPECT_EQ(read_file(dir_.path() / "e.002"), std::string(50, 'e'));
}

// The cleanup deletes the pieces of the files before the failing one and
// the pieces the failing file got, nothing else.
TEST_F(Split, RemoveDeletesWhatWasWritten) {
  // At 10 bytes a gets three pieces, b none, c four and d two.
  plan.split_size = 10;
  files_ = {add("a", std::string(25, 'a')), add("b", std::string(5, 'b')),
            add("c", std::string(35, 'c')), add("d", std::string(15, 'd'))};
  split_stop stop;
  ASSERT_EQ(split_input_files(plan, files_.data(), stop), run_status::ok);
  create_test::write_file(dir_.path() / "keep.txt", "k");
  // The split succeeded; stop is set by hand as if c had failed after two pieces.
  stop.file = 2;
  stop.pieces = 2;
  remove_split_files(plan, files_.data(), stop);
  for (const char* gone : {"a.001", "a.002", "a.003", "c.001", "c.002"})
    EXPECT_FALSE(exists(gone)) << gone;
  for (const char* kept : {"c.003", "c.004", "d.001", "d.002", "a", "b", "c", "d", "keep.txt"})
    EXPECT_TRUE(exists(kept)) << kept;
}

// A piece that cannot be created stops the split and reports the pieces made.
TEST_F(Split, CreateFailureReportsThePieces) {
  plan.split_size = 10;
  files_ = {add("a", std::string(25, 'a'))};
  // A folder where the second piece goes makes its creation fail.
  std::filesystem::create_directories(dir_.path() / "a.002");
  split_stop stop;
  EXPECT_EQ(split_input_files(plan, files_.data(), stop), run_status::error);
  EXPECT_EQ(stop.file, 0);
  EXPECT_EQ(stop.pieces, 1);
  const std::string expected = "cannot create file, " + (dir_.path() / "a.002").string() + "\n";
  EXPECT_NE(console_.text().find(expected), std::string::npos) << console_.text();
  remove_split_files(plan, files_.data(), stop);
  EXPECT_FALSE(exists("a.001"));
  // The folder was no piece the split made, so the cleanup leaves it.
  EXPECT_TRUE(exists("a.002"));
}

}  // namespace
