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
  EXPECT_GT(platform::system_time(), year_2020);
  EXPECT_LT(platform::system_time(), year_2020 + 100 * 365 * 24 * 3600ull * 10000000);
  // Over at least 200 ms, each clock against the standard library's, read
  // just before and after it at both ends: a stall anywhere only widens
  // the window the reading must fall in.
  using std::chrono::steady_clock, std::chrono::system_clock;
  const auto steady_before = steady_clock::now();
  const auto wall_before = system_clock::now();
  const uint32_t tick = platform::tick_count();
  const uint64_t time = platform::system_time();
  const auto steady_start = steady_clock::now();
  const auto wall_start = system_clock::now();
  while (steady_clock::now() < steady_start + std::chrono::milliseconds(200))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const auto steady_end = steady_clock::now();
  const auto wall_end = system_clock::now();
  const int64_t ticks = int64_t(platform::tick_count() - tick);
  const int64_t hundred_ns = int64_t(platform::system_time() - time);
  const auto steady_after = steady_clock::now();
  const auto wall_after = system_clock::now();
  const auto ms = [](auto span) { return std::chrono::duration_cast<std::chrono::milliseconds>(span).count(); };
  constexpr int64_t kResolution = 20;   // ms; a Windows tick is about 16
  EXPECT_GE(ticks, ms(steady_end - steady_start) - kResolution);
  EXPECT_LE(ticks, ms(steady_after - steady_before) + kResolution);
  EXPECT_GE(hundred_ns / 10000, ms(wall_end - wall_start) - kResolution);
  EXPECT_LE(hundred_ns / 10000, ms(wall_after - wall_before) + kResolution);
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
