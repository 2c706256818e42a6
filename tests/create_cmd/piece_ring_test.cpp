// The hand-over between the reader thread and the main thread: whatever
// order the two sides' steps come in, a wait ends once the other side has
// ended. The steps are taken one after another on this thread, so every
// order is exact; a wait that would sleep runs the tick, which reports it.
#include "create/piece_ring.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

constexpr size_t kRing = piece_ring::kRing;
constexpr int kWouldSleep = 7;

int would_sleep() { return kWouldSleep; }

struct FailCase {
  size_t last;      // the file's last piece
  size_t consumed;  // pieces the main thread took and released before the failure
  size_t failed;    // the piece whose read fails (all before it are in)
};

class FailedRead : public ::testing::TestWithParam<FailCase> {};

// The main thread lags behind a reader that fails ahead of it, with or
// without a batch boundary or a ring wrap between them: it still gets every
// piece before the failed one and then the failure, never a sleep.
TEST_P(FailedRead, EndsTheMainThreadsWaits) {
  const FailCase c = GetParam();
  piece_ring ring(c.last);
  // The main thread reads piece 0 itself; it waits for the others.
  size_t n = 0;
  const auto take = [&] {
    ASSERT_EQ(n == 0 ? 0 : ring.wait_filled(n, would_sleep), 0) << n;
    ring.release(n++);
  };
  for (size_t read = 1; read < c.failed; ++read) {
    // The reader may fill a buffer only once the main thread has released it.
    while (read >= kRing && n <= read - kRing) take();
    ASSERT_TRUE(ring.wait_free(read));
    ring.put(read, true);
  }
  while (n <= c.consumed) take();
  while (c.failed >= kRing && n <= c.failed - kRing) take();
  ASSERT_TRUE(ring.wait_free(c.failed));
  ring.put(c.failed, false);
  for (; n < c.failed; ++n) ASSERT_EQ(ring.wait_filled(n, would_sleep), 0) << n;
  EXPECT_EQ(ring.wait_filled(c.failed, would_sleep), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, FailedRead,
    ::testing::Values(FailCase{40, 0, 1}, FailCase{40, 0, 5}, FailCase{40, 0, 8},
                      FailCase{40, 0, 11},   // the main thread still in the first batch
                      FailCase{40, 3, 12},   // ... mid-batch, the failure in the next one
                      FailCase{40, 8, 20},   // failure past a ring wrap
                      FailCase{40, 20, 35},  // the wait of the main thread spans a wrap
                      FailCase{20, 12, 20},  // the last piece fails
                      FailCase{3, 0, 2}));   // a file shorter than a batch

TEST(PieceRing, AllPiecesInEndTheWaitsWithoutSleeping) {
  // Pieces 1 to 9: the main thread waits for the batch 8 to 15, of which
  // only 8 and 9 exist.
  piece_ring ring(9);
  for (size_t n = 1; n <= 9; ++n) {
    ASSERT_TRUE(ring.wait_free(n));
    ring.put(n, true);
  }
  for (size_t n = 1; n <= 9; ++n) EXPECT_EQ(ring.wait_filled(n, would_sleep), 0) << n;
}

TEST(PieceRing, WaitingMainThreadLooksAtTheKeys) {
  piece_ring ring(40);
  int ticks = 0;
  EXPECT_EQ(ring.wait_filled(1, [&] { return ++ticks == 3 ? 2 : 0; }, 1), 2);
  EXPECT_EQ(ticks, 3);
}

TEST(PieceRing, StopEndsTheReadersWait) {
  piece_ring ring(40);
  for (size_t n = 1; n < kRing; ++n) ASSERT_TRUE(ring.wait_free(n));
  ring.stop();
  EXPECT_FALSE(ring.wait_free(kRing));
  EXPECT_FALSE(ring.wait_free(1)) << "a stopped reader reads nothing more";
}

// The same on two threads: a reader asleep for a free buffer wakes on stop.
TEST(PieceRing, StopWakesASleepingReader) {
  piece_ring ring(40);
  bool result = true;
  std::thread reader([&] { result = ring.wait_free(kRing + 2); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ring.release(1);  // frees piece 17's buffer, not 18's
  ring.stop();
  reader.join();
  EXPECT_FALSE(result);
}

// A reader that fails wakes a main thread asleep for a later batch.
TEST(PieceRing, FailureWakesASleepingMainThread) {
  piece_ring ring(40);
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ring.put(1, true);
    ring.put(2, false);
  });
  EXPECT_EQ(ring.wait_filled(1, [] { return 0; }), 0);
  EXPECT_EQ(ring.wait_filled(2, [] { return 0; }), 1);
  reader.join();
}

}  // namespace
