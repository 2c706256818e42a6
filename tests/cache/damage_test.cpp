// Broken and foreign caches: the next run starts afresh and reports what a
// run without a cache reports; forged ones (CRCs made to match) never make
// a run read or write outside its files.
#include "cache_test_support.h"
#include "format/bytes.h"

namespace {

using cache_exercise::stored_cache;
using cache_exercise::Workspace;

class CacheDamage : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_ = ws_.whole_run(false);
    stored_ = cache_exercise::read_cache(ws_);
    ASSERT_GT(stored_.record.size(), kRecordHeaderBytes);
    ASSERT_FALSE(stored_.profile.empty());
  }
  // A run over the damaged cache starts afresh with the results of a run
  // without one.
  void expect_rebuilt(const stored_cache& damaged, const std::string& what) {
    SCOPED_TRACE(what);
    cache_exercise::write_cache(ws_, damaged, false);
    int opened = -1;
    const cache_exercise::run_result result = ws_.whole_run(false, &opened);
    ASSERT_EQ(opened, 0);
    expect_all_new(result);
    expect_same_tables(fresh_, result);
  }
  // The same for many damages: the cache is not taken (a whole run for
  // every one would spend its time flushing files).
  void expect_not_taken(const stored_cache& damaged, const std::string& what) {
    cache_exercise::write_cache(ws_, damaged, false);
    verification_cache cache;
    recovery_set set;
    ws_.make_set(set, false);
    EXPECT_EQ(cache_open(cache, set), 0) << what;
  }

  Workspace ws_;
  cache_exercise::run_result fresh_;
  stored_cache stored_;
};

TEST_F(CacheDamage, AnyEditedByteIsNoticed) {
  for (size_t i = 0; i < stored_.record.size(); ++i) {
    stored_cache damaged = stored_;
    damaged.record[i] ^= 0x01;
    expect_not_taken(damaged, "record byte " + std::to_string(i));
  }
  for (size_t i = 0; i < stored_.profile.size(); ++i) {
    stored_cache damaged = stored_;
    damaged.profile[i] ^= 0x20;
    expect_not_taken(damaged, "profile byte " + std::to_string(i));
  }
  // Header, file table, later records, profile.
  for (const size_t i : {size_t{3}, kRecordHeaderBytes + 2, stored_.record.size() - 1}) {
    stored_cache damaged = stored_;
    damaged.record[i] ^= 0x01;
    expect_rebuilt(damaged, "record byte " + std::to_string(i));
  }
  stored_cache damaged = stored_;
  damaged.profile[stored_.profile.size() / 2] ^= 0x01;
  expect_rebuilt(damaged, "a profile byte");
}

TEST_F(CacheDamage, TruncatedFilesAreNoticed) {
  for (size_t size = 0; size < stored_.record.size(); ++size) {
    stored_cache damaged = stored_;
    damaged.record.resize(size);
    expect_not_taken(damaged, "record of " + std::to_string(size) + " bytes");
  }
  for (size_t size = 0; size < stored_.profile.size(); ++size) {
    stored_cache damaged = stored_;
    damaged.profile.resize(size);
    expect_not_taken(damaged, "profile of " + std::to_string(size) + " bytes");
  }
  stored_cache damaged = stored_;
  damaged.record.resize(stored_.record.size() / 2);
  expect_rebuilt(damaged, "record cut in half");
}

// The cache of another set with the same parameters, and the cache of this
// set ID from before the set was made again: no PAR file of it is known.
TEST_F(CacheDamage, ACacheOfOtherFilesIsNotTaken) {
  Workspace other;
  other.whole_run(false);
  expect_rebuilt(cache_exercise::read_cache(other), "another set's cache");

  cache_exercise::write_cache(ws_, stored_, false);
  for (const char16_t* par : {u"set.pa3", u"set.vol00+02.pa3"}) {
    const std::string bytes = file_bytes(ws_.path(par));
    ASSERT_TRUE(platform::delete_file(ws_.path(par)));
    put_file(ws_.path(par), bytes);
    ws_.settle(par);
  }
  int opened = -1;
  ws_.whole_run(false, &opened);
  EXPECT_EQ(opened, 0);
}

// Counts, offsets and names edited with the CRCs made to match: each run
// takes what it can check and gives up the cache for the rest.
TEST_F(CacheDamage, ForgedCountsOffsetsAndNamesStayInBounds) {
  const auto record_at = [&](std::string_view text) {
    const size_t at = stored_.record.find(text);
    EXPECT_NE(at, std::string::npos) << text;
    return uint16_t(at);
  };
  const auto profile_at = [&](std::string_view text) {
    const size_t at = stored_.profile.find(text);
    EXPECT_NE(at, std::string::npos) << text;
    return uint16_t(at + text.size());
  };
  struct Edit {
    const char* what;
    bool profile;
    uint16_t at;
    uint8_t value;
  };
  const size_t name_length = kRecordHeaderBytes + 28;  // of the first file's name
  const Edit edits[] = {
      {"a name's length far past the end", false, uint16_t(name_length + 1), 0xFF},
      {"a name leaving the base directory", false, record_at("a.txt"), '.'},
      {"a name with a separator first", false, record_at("a.txt"), '/'},
      {"a file size below zero", false, uint16_t(kRecordHeaderBytes + 7), 0x80},
      {"a huge file size", false, uint16_t(kRecordHeaderBytes + 6), 0x7F},
      {"a Checksum offset past the end", true, profile_at("Checksum="), '9'},
      {"a State offset past the end", true, profile_at("\r\n0="), '9'},
      {"a PAR offset into the header", true, profile_at("PAR]\r\n"), '1'},
      {"a Damage offset elsewhere", true, profile_at("Damage]\r\n"), '3'},
      {"a Misnomer name leaving the base", false, record_at("moved"), '.'},
  };
  for (const Edit& e : edits) {
    for (const bool repair : {false, true}) {
      SCOPED_TRACE(std::string(e.what) + (repair ? " (repair)" : ""));
      const uint8_t input[] = {uint8_t(1 | (repair ? 2 : 0)),
                               1,
                               uint8_t((e.profile ? 1 : 0) | 2),
                               uint8_t(e.at),
                               uint8_t(e.at >> 8),
                               e.value};
      EXPECT_TRUE(cache_exercise::run(ws_, stored_, input, sizeof input));
    }
  }
  // Entry counts far beyond the file, in the PAR and search records.
  stored_cache huge = stored_;
  for (size_t at = kRecordHeaderBytes; at + 4 <= huge.record.size(); ++at) {
    if (get_le32(reinterpret_cast<const uint8_t*>(huge.record.data()) + at) != 2) continue;
    stored_cache forged = stored_;
    put_le32(reinterpret_cast<uint8_t*>(forged.record.data()) + at, 0x7FFFFFF0);
    for (const bool repair : {false, true}) {
      const uint8_t input[] = {uint8_t(1 | (repair ? 2 : 0)), 0};
      EXPECT_TRUE(cache_exercise::run(ws_, forged, input, sizeof input)) << "count at " << at;
    }
  }
}

}  // namespace
