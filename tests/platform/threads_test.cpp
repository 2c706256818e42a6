// Threads and manual-reset events.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/platform.h"

namespace {

TEST(Event, HandsWorkToAThreadAndBack) {
  platform::Event go;
  platform::Event done;
  std::atomic<int> result{0};
  int rounds_seen = 0;
  platform::Thread worker;
  ASSERT_TRUE(worker.start([&] {
    for (;;) {
      // go is manual-reset, so the worker clears it right after waking; otherwise its next wait
      // would return at once and double the value again.
      go.wait();
      go.reset();
      const int value = result.load();
      // A negative value tells the worker to stop; the main thread stores -1 only after the last
      // round.
      if (value < 0) return;
      result.store(value * 2);
      done.set();
    }
  }));
  EXPECT_TRUE(worker.running());
  for (int round = 1; round <= 3; ++round) {
    // done must be clear at the start of each round, since the main thread resets it after every
    // wait.
    EXPECT_FALSE(done.wait_for(0));
    result.store(round);
    go.set();
    ASSERT_TRUE(done.wait_for(60000));
    done.reset();
    // In round 2 the main thread stores 2 and expects 4, so the worker's store must be visible
    // once done is set.
    EXPECT_EQ(result.load(), round * 2);
    ++rounds_seen;
  }
  EXPECT_EQ(rounds_seen, 3);
  result.store(-1);
  go.set();
  worker.join();
  EXPECT_FALSE(worker.running());
}

TEST(Event, StaysSetUntilReset) {
  platform::Event event;
  EXPECT_FALSE(event.wait_for(10));
  event.set();
  EXPECT_TRUE(event.wait_for(0));
  EXPECT_TRUE(event.wait_for(0));
  event.wait();
  event.reset();
  EXPECT_FALSE(event.wait_for(20));
}

TEST(Thread, StartsOnceAtATimeAndJoinsOnDestruction) {
  std::atomic<int> runs{0};
  platform::Event release;
  {
    platform::Thread thread;
    EXPECT_FALSE(thread.running());
    ASSERT_TRUE(thread.start([&] {
      release.wait();
      ++runs;
    }));
    // The first thread is still blocked on release, so this second start must be refused and the
    // 100 never reaches runs.
    EXPECT_FALSE(thread.start([&] { runs += 100; }));
    release.set();
    thread.join();
    // After join, the same object can start again; leaving the block destroys it, which joins this
    // thread and brings runs to 2.
    ASSERT_TRUE(thread.start([&] { ++runs; }));
  }
  EXPECT_EQ(runs.load(), 2);
}

// Fills about 3 MiB of its own stack, as the coding routines may.
[[gnu::noinline]] unsigned deep_stack_sum(unsigned seed) {
  constexpr size_t kBytes = 3u << 20;
  // volatile keeps the writes and reads from being dropped; touching one byte in every 512 reaches
  // every page of the 3 MiB.
  volatile unsigned char scratch[kBytes];
  for (size_t i = 0; i < kBytes; i += 512) scratch[i] = static_cast<unsigned char>(seed + i);
  unsigned sum = 0;
  for (size_t i = 0; i < kBytes; i += 512) sum += scratch[i];
  return sum;
}

TEST(Thread, HasRoomForLargeStackScratch) {
  unsigned sum = 0;
  platform::Thread thread;
  ASSERT_TRUE(thread.start([&] { sum = deep_stack_sum(7); }));
  thread.join();
  unsigned expected = 0;
  // Computes the same sum with the same seed on the test's own thread.
  for (size_t i = 0; i < (3u << 20); i += 512) expected += static_cast<unsigned char>(7 + i);
  EXPECT_EQ(sum, expected);
}

}  // namespace
