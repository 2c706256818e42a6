// The hand-over between the reader thread and the main thread: whatever
// order the two sides' steps come in, a wait ends once the other side has
// ended. The steps are taken one after another on this thread, so every
// order is exact; a wait that would sleep runs the tick, which reports it.
#include "create/piece_ring.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>
#include <thread>

namespace {

constexpr size_t kRing = piece_ring::kRing;
// A tick ends the wait with its result: the test sees the cancel.
run_status would_sleep() { return run_status::cancelled; }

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
    ASSERT_EQ(n == 0 ? run_status::ok : ring.wait_filled(n, would_sleep), run_status::ok) << n;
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
  for (; n < c.failed; ++n) ASSERT_EQ(ring.wait_filled(n, would_sleep), run_status::ok) << n;
  EXPECT_EQ(ring.wait_filled(c.failed, would_sleep), run_status::error);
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
  for (size_t n = 1; n <= 9; ++n) EXPECT_EQ(ring.wait_filled(n, would_sleep), run_status::ok) << n;
}

TEST(PieceRing, WaitingMainThreadLooksAtTheKeys) {
  piece_ring ring(40);
  int ticks = 0;
  const auto third_cancels = [&] { return ++ticks == 3 ? run_status::cancelled : run_status::ok; };
  EXPECT_EQ(ring.wait_filled(1, third_cancels, 1), run_status::cancelled);
  EXPECT_EQ(ticks, 3);
}

TEST(PieceRing, StopEndsTheReadersWait) {
  piece_ring ring(40);
  for (size_t n = 1; n < kRing; ++n) ASSERT_TRUE(ring.wait_free(n));
  ring.stop();
  EXPECT_FALSE(ring.wait_free(kRing));
  EXPECT_FALSE(ring.wait_free(1)) << "a stopped reader reads nothing more";
}

// The same on two threads. A thread of these tests sleeps in the system
// (state S in /proc) only in the ring's waits: true once the thread does,
// false when a minute passes first.
bool wait_until_asleep(pid_t thread) {
  const std::string stat = "/proc/self/task/" + std::to_string(thread) + "/stat";
  for (int i = 0; i < 60000; ++i) {
    std::ifstream in(stat);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const size_t name_end = text.rfind(')');   // the state follows the name
    if (name_end != std::string::npos && text.compare(name_end, 3, ") S") == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// A reader asleep for a free buffer wakes on stop, and not for a buffer
// freed that is not its own.
TEST(PieceRing, StopWakesASleepingReader) {
  piece_ring ring(40);
  std::promise<pid_t> reader_id;
  bool result = true;
  std::thread reader([&] {
    reader_id.set_value(gettid());
    result = ring.wait_free(kRing + 2);
  });
  EXPECT_TRUE(wait_until_asleep(reader_id.get_future().get()));
  ring.release(1);  // frees piece 17's buffer, not 18's
  ring.stop();
  reader.join();
  EXPECT_FALSE(result);
}

// A reader that fails wakes a main thread asleep for a later batch; a wait
// ended by the clock instead would run the tick, which only a hang reaches.
TEST(PieceRing, FailureWakesASleepingMainThread) {
  piece_ring ring(40);
  const pid_t main_thread = gettid();
  std::atomic<bool> waiting{false};
  std::thread reader([&] {
    while (!waiting) std::this_thread::yield();
    EXPECT_TRUE(wait_until_asleep(main_thread));
    ring.put(1, true);
    ring.put(2, false);
  });
  const std::function<run_status()> by_the_clock = would_sleep;
  waiting = true;
  EXPECT_EQ(ring.wait_filled(1, by_the_clock, 60000), run_status::ok);
  EXPECT_EQ(ring.wait_filled(2, by_the_clock, 60000), run_status::error);
  reader.join();
}

}  // namespace
