// Replays in repair, where found slices and repaired recovery blocks go
// into files, and how the end of a check or search decides what is kept.
#include "cache_test_support.h"
#include "common/test_support.h"

namespace {

using cache_exercise::Workspace;

// A run on the stored cache with one step of its own in the middle.
class CacheReplay : public ::testing::Test {
 protected:
  void SetUp() override { first_ = ws_.whole_run(false); }
  void open() {
    ws_.make_set(set_);
    ASSERT_EQ(cache_open(cache_, set_), 1);
  }
  platform::File open_file(std::u16string_view name) {
    platform::File file;
    EXPECT_TRUE(file.open(ws_.path(name), platform::OpenMode::read));
    return file;
  }

  Workspace ws_;
  cache_exercise::run_result first_;
  verification_cache cache_;
  recovery_set set_;
};

TEST_F(CacheReplay, RepairWritesReplayedSlicesAndBlocksIntoItsFiles) {
  int opened = -1;
  const bool misnomer_may_miss = creation_time_follows_entries(ws_.path(u""));
  const cache_exercise::run_result repaired = ws_.whole_run(true, &opened);
  ASSERT_EQ(opened, 1);
  expect_all_cached(repaired, misnomer_may_miss);
  const std::string a = ws_.inputs()[0].bytes;
  const std::string d = ws_.inputs()[3].bytes;
  // Slice 1 copied, slice 2 copied and its burst repaired; d.dat's slices
  // 5 (at 0) and 7 (its 2-byte tail at 128).
  const std::string a_work = file_bytes(ws_.path(u"a.txt_par.tmp"));
  EXPECT_EQ(a_work.substr(0, 64), std::string(64, '\0'));
  EXPECT_EQ(a_work.substr(64, 128), a.substr(64, 128));
  const std::string d_work = file_bytes(ws_.path(u"d.dat_par.tmp"));
  EXPECT_EQ(d_work.substr(0, 64), d.substr(0, 64));
  EXPECT_EQ(d_work.substr(64, 64), std::string(64, '\0'));
  EXPECT_EQ(d_work.substr(128), d.substr(128));
  // Block 0 is read where it is; block 1 went repaired to the scratch file.
  ASSERT_EQ(repaired.blocks.size(), 2u);
  EXPECT_EQ(repaired.blocks[0].state, recovery_state{recovery_how::intact});
  EXPECT_EQ(repaired.blocks[0].par_file, 1);
  EXPECT_EQ(repaired.blocks[0].offset, ws_.block_data_at(0));
  EXPECT_EQ(repaired.blocks[1].state, recovery_state{recovery_how::in_scratch});
  EXPECT_EQ(repaired.blocks[1].par_file, 2);
  EXPECT_EQ(repaired.blocks[1].offset, 0);
}

TEST_F(CacheReplay, TheScratchFileReceivesTheRepairedBlock) {
  open();
  scratch_sink sink;
  ASSERT_TRUE(sink.scratch.open(ws_.path(u"scratch"), platform::OpenMode::temporary));
  platform::File par = open_file(u"set.vol00+02.pa3");
  platform::FileIdentity id;
  ASSERT_EQ(cache_par_lookup(cache_, par, id), 1);
  cached_par_counts counts;
  EXPECT_EQ(cache_par_load(cache_, 1, counts, par, &sink, set_), 2);
  EXPECT_EQ(counts.blocks, 2);
  std::string copy(ws_.block_data(1).size(), '\0');
  size_t got = 0;
  ASSERT_TRUE(sink.scratch.seek(0));
  ASSERT_TRUE(sink.scratch.read(copy.data(), copy.size(), got));
  EXPECT_EQ(copy, ws_.block_data(1));
  cache_close(cache_);
}

TEST_F(CacheReplay, AMissingWorkFileEndsTheCheck) {
  open();
  set_.work_names[3] = ws_.path(u"d.dat_par.tmp");
  platform::File input = open_file(u"d.dat");
  platform::FileIdentity id;
  int count = 0;
  ConsoleCapture console;
  EXPECT_EQ(cache_search_lookup(cache_, input, nullptr, 3, id, kCacheRepair, count, set_), 1);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(console.text(),
            "cannot open file, " + cache_exercise::utf8_path(ws_.path(u"d.dat_par.tmp")) + "\n");
  cache_close(cache_);
}

// A search restarted (the fast one gave up) keeps only what the search
// after it found; a search whose count disagrees with its slices is not kept.
TEST_F(CacheReplay, OnlyFinishedSearchesAreKept) {
  constexpr int kRestart = -100;
  struct Step {
    int32_t slices;  // added
    int finish;      // then given to cache_search_finish; kRestart: cache_search_restart
  };
  struct Case {
    std::vector<Step> steps;
    int replayed;  // by the next lookup: -1 nothing stored, else the count
  };
  const Case cases[] = {
      {{{2, kRestart}, {1, 1}}, 1},
      {{{2, 3}}, -1},
      {{{2, -1}}, -1},
      {{{2, -2}}, -1},
      {{{2, 2}}, 2},
  };
  for (const Case& c : cases) {
    Workspace ws;
    ws.whole_run(false);
    ws.write(u"c.bin", std::string(200, 'c'));
    ws.settle(u"c.bin");
    for (int run = 0; run < 2; ++run) {
      verification_cache cache;
      recovery_set set;
      ws.make_set(set);
      ASSERT_EQ(cache_open(cache, set), 1);
      platform::File searched;
      ASSERT_TRUE(searched.open(ws.path(u"c.bin"), platform::OpenMode::read));
      platform::FileIdentity id;
      int count = 0;
      const int found = cache_search_lookup(cache, searched, nullptr, 0, id, 0, count, set);
      if (run == 1) {
        EXPECT_EQ(found == 1 ? count : -1, c.replayed);
      } else {
        ASSERT_EQ(found, 0);
        for (const Step& step : c.steps) {
          for (int32_t slice = 0; slice < step.slices; ++slice)
            cache_search_add_slice(cache, slice, 0, slice * 64);
          if (step.finish == kRestart) {
            cache_search_restart(cache);
          } else {
            cache_search_finish(cache, 0, id, 0, step.finish);
          }
        }
      }
      cache_close(cache);
    }
  }
}

TEST_F(CacheReplay, ACancelledRecoveryFileCheckIsNotKept) {
  open();
  platform::File par = open_file(u"set.pa3");
  ws_.settle(u"set.pa3");
  platform::FileIdentity id;
  ASSERT_EQ(cache_par_lookup(cache_, par, id), 0);
  cache_par_add_block(cache_, 0, kCachedBlockIntact, 40);
  cache_par_finish(cache_, -1, 1, 0, 0, id);
  cache_close(cache_);
  verification_cache next;
  ws_.make_set(set_);
  ASSERT_EQ(cache_open(next, set_), 1);
  EXPECT_EQ(cache_par_lookup(next, par, id), 0);
  cache_close(next);
}

TEST_F(CacheReplay, ARepairedFileIsKeptComplete) {
  open();
  ws_.write(u"d.dat", ws_.inputs()[3].bytes);
  ws_.settle(u"d.dat");
  cache_mark_repaired(cache_, 3, ws_.path(u"d.dat"));
  cache_close(cache_);
  const cache_exercise::run_result next = ws_.whole_run(false);
  EXPECT_EQ(next.states, (std::vector<int>{100, 116, 100}));
  EXPECT_EQ(next.searches, (std::vector<int>{1002}));  // only extra.bin is searched
}

}  // namespace
