// Helpers of the cache tests around the workspace of cache_exercise.h.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "cache_exercise.h"

// The whole content of a file; empty when it cannot be read.
inline std::string file_bytes(const std::u16string& path) { return cache_exercise::read_all(path); }

inline void put_file(const std::u16string& path, std::string_view bytes) {
  platform::File file;
  ASSERT_TRUE(file.open(path, platform::OpenMode::create_always));
  ASSERT_TRUE(file.write(bytes.data(), bytes.size()));
}

inline bool file_exists(const std::u16string& path) {
  platform::FileInfo info;
  return platform::file_info(path, info);
}

// What a run leaves in the set's tables, the part of the report the cache
// may supply; the lookup results themselves differ between runs.
inline void expect_same_tables(const cache_exercise::run_result& a,
                               const cache_exercise::run_result& b) {
  EXPECT_EQ(a.slice_states, b.slice_states);
  EXPECT_EQ(a.slice_places, b.slice_places);
  ASSERT_EQ(a.blocks.size(), b.blocks.size());
  for (size_t i = 0; i < a.blocks.size(); ++i) {
    EXPECT_EQ(a.blocks[i].offset, b.blocks[i].offset) << "block " << i;
    EXPECT_EQ(a.blocks[i].par_file, b.blocks[i].par_file) << "block " << i;
    EXPECT_EQ(a.blocks[i].state, b.blocks[i].state) << "block " << i;
  }
  ASSERT_EQ(a.par_counts.size(), b.par_counts.size());
  for (size_t i = 0; i < a.par_counts.size(); ++i) {
    EXPECT_EQ(a.par_counts[i].packets, b.par_counts[i].packets);
    EXPECT_EQ(a.par_counts[i].blocks, b.par_counts[i].blocks);
    EXPECT_EQ(a.par_counts[i].partial, b.par_counts[i].partial);
    EXPECT_EQ(a.par_counts[i].flags, b.par_counts[i].flags);
  }
  ASSERT_EQ(a.states.size(), b.states.size());
  for (size_t i = 0; i < a.states.size(); ++i) EXPECT_EQ(a.states[i] % 100, b.states[i] % 100);
}

// A run whose every lookup missed: it stored everything anew.
inline void expect_all_new(const cache_exercise::run_result& r) {
  for (const int found : r.par_lookups) EXPECT_EQ(found, 0);
  for (const int state : r.states) EXPECT_LT(state, 100);
  for (const int search : r.searches) EXPECT_LT(search, 1000);
  EXPECT_EQ(r.misnomer, 0);
}

// A run whose every lookup was answered by the cache; the misnomer record
// too unless it may have gone stale (a miss is always safe).
inline void expect_all_cached(const cache_exercise::run_result& r, bool misnomer_may_miss = false) {
  for (const int found : r.par_lookups) EXPECT_EQ(found, 1);
  for (const int state : r.states) EXPECT_GE(state, 100);
  for (const int search : r.searches) EXPECT_GE(search, 1000);
  if (!misnomer_may_miss || r.misnomer != 0) {
    EXPECT_EQ(r.misnomer, 1);
  }
}

// Whether a folder's creation time moves when an entry is added: wine
// reports the change time there, so the misnomer record, tied to the base
// directory's creation time to the second, goes stale when a repair makes
// its work files in a later second. The entry is added once the clock is
// well past the folder's time, so that a change time shows the change
// whatever the file system's granularity.
inline bool creation_time_follows_entries(const std::u16string& folder) {
  platform::FileIdentity before, after;
  const std::u16string probe = folder + u"creation-probe";
  if (!platform::path_identity(folder, before)) return false;
  constexpr uint64_t kPast = 100 * 10000;   // 100 ms in 100 ns units
  for (int i = 0; i < 6000 && platform::system_time() < before.creation_time + kPast; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  put_file(probe, "x");
  const bool moved = platform::path_identity(folder, after) && after.creation_time != before.creation_time;
  std::filesystem::remove(std::filesystem::path(probe));
  return moved;
}
