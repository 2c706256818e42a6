// How long stored results live, throwing them away with /vs 9 to 15, other
// sets' files, a second run at the same time and a run killed half-way.
#include "cache_test_support.h"

namespace {

using cache_exercise::kSecond;
using cache_exercise::Workspace;

constexpr int64_t kHour = 3600;

void date_back(const std::u16string& path, int64_t seconds) {
  ASSERT_TRUE(platform::set_last_write_time(
      path, platform::system_time() - uint64_t(seconds * int64_t(kSecond))));
}

TEST(CacheLifetime, StoredResultsExpireByTheirAge) {
  struct Case {
    int32_t skip;
    int64_t age;  // seconds; negative: dated in the future
    int opened;
  };
  const Case cases[] = {
      {1, 13 * kHour, 0},       {1, 11 * kHour, 1},       {2, 25 * kHour, 0}, {3, 71 * kHour, 1},
      {6, 366 * 24 * kHour, 0}, {7, 365 * 24 * kHour, 1}, {7, -kHour, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("/vs" + std::to_string(c.skip) + ", " + std::to_string(c.age) + " s");
    Workspace ws;
    const cache_exercise::run_result first = ws.whole_run(false);
    date_back(ws.record_path(), c.age);
    ws.use_cache_skip(c.skip);
    int opened = -1;
    const cache_exercise::run_result second = ws.whole_run(false, &opened);
    EXPECT_EQ(opened, c.opened);
    expect_same_tables(first, second);
  }
}

TEST(CacheLifetime, RestartThrowsTheStoredResultAwayAndStoresAFreshOne) {
  Workspace ws;
  ws.whole_run(false);
  ws.use_cache_skip(9);
  int opened = -1;
  expect_all_new(ws.whole_run(false, &opened));
  EXPECT_EQ(opened, 0);
  ws.use_cache_skip(1);
  expect_all_cached(ws.whole_run(false, &opened));
  EXPECT_EQ(opened, 1);
}

TEST(CacheLifetime, OtherSetsExpireUnlessInUse) {
  Workspace ws;
  const std::u16string old_set = ws.cache_dir() + u"3_00000001";
  const std::u16string held_set = ws.cache_dir() + u"3_00000002";
  const std::u16string new_set = ws.cache_dir() + u"3_00000003";
  for (const std::u16string& set : {old_set, held_set, new_set}) {
    put_file(set + u".bin", "record");
    put_file(set + u".ini", "[Set]\r\n");
  }
  date_back(old_set + u".bin", 13 * kHour);
  date_back(held_set + u".bin", 13 * kHour);
  platform::File holder;
  ASSERT_TRUE(holder.open(held_set + u".bin", platform::OpenMode::open_private));
  ASSERT_TRUE(holder.try_lock());
  ws.use_cache_skip(1);
  ws.whole_run(false);
  EXPECT_FALSE(file_exists(old_set + u".bin"));
  EXPECT_FALSE(file_exists(old_set + u".ini"));
  EXPECT_TRUE(file_exists(held_set + u".bin"));
  EXPECT_TRUE(file_exists(held_set + u".ini"));
  EXPECT_TRUE(file_exists(new_set + u".bin"));
  EXPECT_TRUE(file_exists(new_set + u".ini"));
}

TEST(CacheLifetime, OffWithoutTheOption) {
  Workspace ws;
  ws.use_cache_skip(0);
  int opened = -1;
  ws.whole_run(false, &opened);
  EXPECT_EQ(opened, 0);
  EXPECT_FALSE(file_exists(ws.record_path()));
  EXPECT_FALSE(file_exists(ws.profile_path()));
}

// The first run holds the record file; a second one at the same time goes
// without the cache and leaves it alone.
TEST(CacheLifetime, ASecondRunAtTheSameTimeGoesWithoutTheCache) {
  Workspace ws;
  ws.whole_run(false);
  verification_cache first;
  recovery_set set;
  std::u16string comment;
  ASSERT_TRUE(ws.load_stored(first, set, comment));

  int opened = -1;
  expect_all_new(ws.whole_run(false, &opened));
  EXPECT_EQ(opened, 0);

  ws.lay_out(set);
  expect_all_cached(ws.run(first, set, false));
  cache_close(first);
  expect_all_cached(ws.whole_run(false, &opened));
  EXPECT_EQ(opened, 1);
}

// A run killed before cache_close (nothing of its results vouched for by
// the CRCs) leaves a cache that the next run rebuilds, giving the same
// results as without it.
TEST(CacheLifetime, ARunKilledBeforeClosingLeavesACacheThatIsRebuilt) {
  for (const bool stored_before : {false, true}) {
    SCOPED_TRACE(stored_before ? "killed on a stored cache" : "killed on the first run");
    Workspace ws;
    const cache_exercise::run_result first = ws.whole_run(false);
    if (!stored_before) {
      ASSERT_TRUE(platform::delete_file(ws.record_path()));
      ASSERT_TRUE(platform::delete_file(ws.profile_path()));
    }
    ws.settle(u"a.txt");
    {
      verification_cache killed;
      recovery_set set;
      ws.make_set(set);
      cache_open(killed, set);
      cache_store_files(killed, set);
      ws.run(killed, set, false);
      // No cache_close: the process ends here.
    }
    int opened = -1;
    const cache_exercise::run_result next = ws.whole_run(false, &opened);
    EXPECT_EQ(opened, 0);
    expect_all_new(next);
    expect_same_tables(first, next);
  }
}

TEST(CacheLifetime, AMissingProfileIsRebuiltAnUnreadableOneLeftAlone) {
  Workspace ws;
  ws.whole_run(false);
  ASSERT_TRUE(platform::delete_file(ws.profile_path()));
  int opened = -1;
  expect_all_new(ws.whole_run(false, &opened));
  EXPECT_EQ(opened, 0);
  expect_all_cached(ws.whole_run(false, &opened));

  // A folder where the profile belongs cannot be read: this run goes
  // without the cache and changes nothing.
  const std::string record = file_bytes(ws.record_path());
  ASSERT_TRUE(platform::delete_file(ws.profile_path()));
  ASSERT_TRUE(platform::make_directory(ws.profile_path()));
  expect_all_new(ws.whole_run(false, &opened));
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(file_bytes(ws.record_path()), record);
}

}  // namespace
