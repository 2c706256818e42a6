// System information, clocks and the cancel flag.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "platform/platform.h"

namespace {

TEST(System, ReportsMemoryAndProcessors) {
  uint64_t bytes = 0;
  ASSERT_TRUE(platform::available_memory(bytes));
  EXPECT_GT(bytes, uint64_t{16} << 20);
  EXPECT_GE(platform::processor_count(), 1);
}

TEST(System, ClocksCountInTheirUnits) {
  // 2020-01-01 as FILETIME; the clock is past it and not centuries ahead.
  const uint64_t year_2020 = 132223104000000000;
  const uint64_t before = platform::system_time();
  EXPECT_GT(before, year_2020);
  EXPECT_LT(before, year_2020 + 100 * 365 * 24 * 3600ull * 10000000);
  const uint32_t tick = platform::tick_count();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const uint32_t elapsed = platform::tick_count() - tick;
  const uint64_t after = platform::system_time();
  EXPECT_GE(elapsed, 150u);
  EXPECT_LT(elapsed, 5000u);
  EXPECT_GE(after - before, 1500000u);
  EXPECT_LT(after - before, 50000000u);
}

TEST(Cancel, FlagStartsClearAndCanBeCleared) {
  platform::install_cancel_handler();
  EXPECT_FALSE(platform::cancel_requested());
#ifndef _WIN32
  ASSERT_EQ(std::raise(SIGINT), 0);
  EXPECT_TRUE(platform::cancel_requested());
  ASSERT_EQ(std::raise(SIGTERM), 0);
  EXPECT_TRUE(platform::cancel_requested());
#endif
  platform::clear_cancel_request();
  EXPECT_FALSE(platform::cancel_requested());
}

}  // namespace
