// Hashing input files: the pieces of the reader thread must give the same
// MD5 and slice checksums as one pass over the whole file, whatever the
// piece boundaries, the slice size and the number of processors.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "checksum/crc.h"
#include "checksum/md5.h"
#include "common/keys.h"
#include "common/run_context.h"
#include "create/file_hashing.h"
#include "create_support.h"
#include "format/bodies.h"
#include "format/par2.h"

namespace {

using create_test::InputFolder;

struct Case {
  size_t size;
  uint32_t slice;
  int cpus;
};

class Hashing : public InputFolder, public ::testing::WithParamInterface<Case> {};

// The expected checksums, each slice in one go.
std::vector<uint8_t> slice_sums_of(const std::string& data, uint32_t slice) {
  std::vector<uint8_t> out;
  for (size_t at = 0; at < data.size(); at += slice) {
    slice_checksum sum;
    slice_checksum_update(sum, data.data() + at, std::min<size_t>(slice, data.size() - at));
    uint8_t entry[kSliceChecksumBytes];
    put_slice_checksum(entry, sum);
    out.insert(out.end(), entry, entry + sizeof entry);
  }
  return out;
}

TEST_P(Hashing, PiecesGiveTheChecksumsOfTheWholeFile) {
  const Case c = GetParam();
  run.machine.cpu_count = c.cpus;
  const std::string data = create_test::random_bytes(c.size, c.size * 31 + c.slice);
  const file_entry info = add("in.bin", data);
  std::vector<uint8_t> sums(slice_count(c.size, c.slice) * kSliceChecksumBytes + 1, 0xEE);
  uint8_t md5[16];
  hash_progress progress;
  ASSERT_EQ(file_hash_crc(run.machine.cpu_count, input_path(plan, info), info.size, c.slice, md5,
                          sums.data(), progress),
            run_status::ok);

  uint8_t expected_md5[16];
  md5_compute(data.data(), data.size(), expected_md5);
  EXPECT_EQ(0, std::memcmp(md5, expected_md5, 16));
  const std::vector<uint8_t> expected = slice_sums_of(data, c.slice);
  EXPECT_EQ(std::vector<uint8_t>(sums.begin(), sums.end() - 1), expected);
  EXPECT_EQ(sums.back(), 0xEE) << "wrote past the last entry";
  EXPECT_EQ(progress.done, static_cast<int64_t>(c.size));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Hashing,
    ::testing::Values(Case{1, 4, 2}, Case{65536, 4096, 2}, Case{65537, 4096, 2},
                      Case{65537, 65536, 1},   // one slice across two pieces
                      Case{200000, 30000, 2},  // slices across piece boundaries
                      Case{200000, 30000, 1}, Case{300000, 100000, 2},
                      Case{131072, 1u << 20, 2},  // one short slice, two pieces
                      Case{262144, 65536, 2}));   // no pending slice at the end

// PAR2 blocks of 16 slices: a file of 17 slices has two entries, the second
// over one slice padded with 15 slices of zeros.
TEST_F(InputFolder, Par2BlocksArePaddedWithZeros) {
  const uint32_t slice = 4096;
  const std::string data = create_test::random_bytes(17 * slice - 100, 7);
  const file_entry info = add("p.bin", data);
  std::vector<uint8_t> sums(17 * kSliceChecksumBytes);
  par2_block_hash blocks[3] = {};
  par2_hashes par2;
  par2.blocks = blocks;
  uint8_t md5[16];
  hash_progress progress;
  ASSERT_EQ(file_md5_checksum(run.machine.cpu_count, input_path(plan, info), info.size, slice, md5,
                              sums.data(), progress, par2),
            run_status::ok);
  EXPECT_EQ(sums, slice_sums_of(data, slice));

  std::string padded = data;
  padded.resize(32 * slice, '\0');
  for (int b = 0; b < 2; ++b) {
    const char* block = padded.data() + b * 16 * slice;
    uint8_t expected[16];
    md5_compute(block, 16 * slice, expected);
    EXPECT_EQ(0, std::memcmp(blocks[b].md5, expected, 16)) << b;
    EXPECT_EQ(blocks[b].crc32, ~crc32_update(0xFFFFFFFF, block, 16 * slice)) << b;
  }
  EXPECT_EQ(blocks[2].crc32, 0u) << "a third entry was written";
  uint8_t head[16];
  md5_compute(data.data(), 16384, head);
  EXPECT_EQ(0, std::memcmp(par2.md5_head, head, 16));
}

// A file shorter than the size it was planned with cannot be read whole: the
// piece that comes up short is named, early in a batch of pieces or late.
struct ShortCase {
  size_t actual;
  int64_t planned;
  const char* message;
};

class ShortFile : public InputFolder, public ::testing::WithParamInterface<ShortCase> {};

TEST_P(ShortFile, IsAnError) {
  const ShortCase c = GetParam();
  run.machine.cpu_count = 2;
  const file_entry info = add("short.bin", std::string(c.actual, 'a'));
  std::vector<uint8_t> sums(slice_count(c.planned, 65536) * kSliceChecksumBytes);
  uint8_t md5[16];
  hash_progress progress;
  EXPECT_EQ(file_hash_crc(run.machine.cpu_count, input_path(plan, info), c.planned, 65536, md5,
                          sums.data(), progress),
            run_status::error);
  EXPECT_NE(console_.text().find(c.message), std::string::npos) << console_.text();
}

INSTANTIATE_TEST_SUITE_P(Pieces, ShortFile,
                         ::testing::Values(ShortCase{100000, 150000, "thread_read 65536\n"},
                                           ShortCase{140000, 150000, "thread_read 18928\n"},
                                           ShortCase{1000000, 3000000, "thread_read 65536\n"}));

// A file that changes while it is read, at a chosen piece: the hook runs on
// the reading thread just before that piece is read.
struct Change {
  size_t piece;     // before whose read the file changes
  int64_t to_size;  // its new size
  int cpus;
  const char* message;
};

struct ChangingFile {
  static std::filesystem::path path;
  static Change change;
  static void hook(size_t piece) {
    if (piece == change.piece) std::filesystem::resize_file(path, uintmax_t(change.to_size));
  }
};
std::filesystem::path ChangingFile::path;
Change ChangingFile::change;

class ChangedWhileRead : public InputFolder, public ::testing::WithParamInterface<Change> {
 protected:
  void TearDown() override {
    set_hashing_read_hook(nullptr);
    InputFolder::TearDown();
  }
};

// Shorter or longer than planned is an error whichever piece it shows at,
// and the reader thread is ended: nothing waits for a piece that never comes.
TEST_P(ChangedWhileRead, IsAnError) {
  constexpr int64_t kPiece = 65536;
  constexpr int64_t size = 40 * kPiece + 1000;
  run.machine.cpu_count = GetParam().cpus;
  const file_entry info = add("moving.bin", create_test::random_bytes(size, 5));
  ChangingFile::path = dir_.path() / "moving.bin";
  ChangingFile::change = GetParam();
  set_hashing_read_hook(ChangingFile::hook);
  std::vector<uint8_t> sums(slice_count(size, 4096) * kSliceChecksumBytes);
  uint8_t md5[16];
  hash_progress progress;
  EXPECT_EQ(file_hash_crc(run.machine.cpu_count, input_path(plan, info), size, 4096, md5,
                          sums.data(), progress),
            run_status::error);
  EXPECT_EQ(console_.text(), GetParam().message);
}

constexpr int64_t kPieceBytes = 65536;
INSTANTIATE_TEST_SUITE_P(
    Pieces, ChangedWhileRead,
    ::testing::Values(
        Change{0, 1000, 2, ""},  // the first piece, read before the thread starts
        Change{1, kPieceBytes + 10, 2, "thread_read 65536\n"},
        Change{7, 100, 2, "thread_read 65536\n"},   // the end of the first batch
        Change{9, 100, 1, "thread_read 65536\n"},   // the MD5 on the main thread
        Change{16, 100, 2, "thread_read 65536\n"},  // the ring wraps
        Change{23, 100, 1, "thread_read 65536\n"},
        Change{40, 40 * kPieceBytes + 999, 2, "thread_read 1000\n"},  // the short last piece
        Change{40, 41 * kPieceBytes, 2, "input file size has changed\n"},
        Change{0, 41 * kPieceBytes, 1, "input file size has changed\n"}));

// A cancel while the main thread waits for a piece the reader is slow to
// bring: the reader stops before piece 5 until the cancel is seen. With
// every reading of the clock due, the main thread looks at the keys after
// each piece and at each tick of a wait; two looks in a row with the same
// count of bytes hashed are a wait's, and c is pressed at such a look once
// the reader is stuck.
struct SlowReader {
  static inline std::mutex mutex;
  static inline std::condition_variable cancelled;
  static inline bool cancel_seen = false;
  static inline std::atomic<bool> stuck{false};
  static inline const hash_progress* progress = nullptr;
  static inline int64_t done_at_last_look = -1;

  static void stuck_at_piece_five(size_t piece) {
    if (piece != 5) return;
    std::unique_lock lock(mutex);
    stuck = true;
    cancelled.wait_for(lock, std::chrono::minutes(1), [] { return cancel_seen; });   // a hang's limit
  }
  static bool key_waiting() {
    const int64_t done = progress->done;
    const bool in_a_wait = done == done_at_last_look;
    done_at_last_look = done;
    return stuck && in_a_wait;
  }
  static int key_read() {
    {
      const std::lock_guard lock(mutex);
      cancel_seen = true;
    }
    cancelled.notify_all();
    return 'c';
  }
};

TEST_F(InputFolder, CancelWhileWaitingForTheReader) {
  constexpr int64_t size = 20 * kPieceBytes;
  const file_entry info = add("slow.bin", create_test::random_bytes(size, 6));
  hash_progress progress;
  SlowReader::progress = &progress;
  SlowReader::cancel_seen = false;
  SlowReader::stuck = false;
  SlowReader::done_at_last_look = -1;
  static constexpr KeySource keys{SlowReader::key_waiting, SlowReader::key_read};
  set_key_source(&keys);
  const PaceClock every_reading(PaceClock::every_reading);
  set_hashing_read_hook(SlowReader::stuck_at_piece_five);
  std::vector<uint8_t> sums(slice_count(size, 4096) * kSliceChecksumBytes);
  uint8_t md5[16];
  const run_status result = file_hash_crc(run.machine.cpu_count, input_path(plan, info), size, 4096, md5,
                                   sums.data(), progress);
  set_hashing_read_hook(nullptr);
  set_key_source(nullptr);
  EXPECT_EQ(result, run_status::cancelled);
  EXPECT_TRUE(SlowReader::cancel_seen);
  EXPECT_LE(progress.done, 5 * kPieceBytes) << "hashed past the piece that never came";
  EXPECT_TRUE(console_.text().ends_with("\ncancel\n")) << console_.text();
}

TEST_F(InputFolder, MissingFileIsAnError) {
  std::vector<uint8_t> sums(kSliceChecksumBytes);
  uint8_t md5[16];
  hash_progress progress;
  EXPECT_EQ(
      file_hash_crc(run.machine.cpu_count, dir_ / u"none", 10, 16, md5, sums.data(), progress),
      run_status::error);
}

// The cancel key stops the hashing; the reader thread is ended and joined
// before the call returns (a thread left running would crash the test).
TEST_F(InputFolder, CancelEndsHashing) {
  const int64_t size = int64_t{64} << 20;
  const PaceClock every_reading(PaceClock::every_reading);
  std::filesystem::path path = dir_.path() / "big.bin";
  create_test::write_file(path, "");
  std::filesystem::resize_file(path, static_cast<uintmax_t>(size));
  ScriptedKeys keys("c");
  const uint32_t slice = 1u << 20;
  std::vector<uint8_t> sums(static_cast<size_t>(size / slice) * kSliceChecksumBytes);
  uint8_t md5[16];
  hash_progress progress;
  progress.total = size;
  EXPECT_EQ(file_hash_crc(run.machine.cpu_count, path.u16string(), size, slice, md5, sums.data(),
                          progress),
            run_status::cancelled);
  EXPECT_LT(progress.done, size);
  EXPECT_NE(console_.text().find("cancel\n"), std::string::npos);
}

}  // namespace
