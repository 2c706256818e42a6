// The verify command with the verification cache: a second run of an
// unchanged set reads none of its input files and gives the same report; a
// changed file is the only one read again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "platform/platform.h"
#include "report_text.h"
#include "verify/set_on_disk.h"
#include "verify/verify_recovery_set.h"

namespace {

constexpr uint32_t kSliceSize = 256;
constexpr uint16_t kRecoveryCount = 8;
constexpr uint64_t kSecond = 10000000;

// Bytes read from each file the test follows, by the file's name.
class ReadCounter {
 public:
  explicit ReadCounter(std::map<std::string, platform::FileIdentity> files) {
    std::lock_guard lock(mutex());
    followed() = std::move(files);
    bytes().clear();
    platform::set_read_hook(&count);
  }
  ~ReadCounter() { platform::set_read_hook(nullptr); }
  ReadCounter(const ReadCounter&) = delete;
  ReadCounter& operator=(const ReadCounter&) = delete;

  // The names of the files read, sorted.
  std::vector<std::string> read() const {
    std::lock_guard lock(mutex());
    std::vector<std::string> names;
    for (const auto& [name, count] : bytes())
      if (count > 0) names.push_back(name);
    return names;
  }

 private:
  static void count(platform::File& file, size_t length) {
    platform::FileIdentity id;
    if (!platform::file_identity(file, id)) return;
    std::lock_guard lock(mutex());
    for (const auto& [name, known] : followed())
      if (id.volume_serial == known.volume_serial && id.index_high == known.index_high &&
          id.index_low == known.index_low)
        bytes()[name] += length;
  }
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::map<std::string, platform::FileIdentity>& followed() {
    static std::map<std::string, platform::FileIdentity> files;
    return files;
  }
  static std::map<std::string, size_t>& bytes() {
    static std::map<std::string, size_t> counts;
    return counts;
  }
};

class CacheVerify : public SetOnDisk {
 protected:
  // The input files: complete, appended, shifted by three inserted bytes
  // with a short burst further on, and missing; the recovery file: intact
  // blocks, one with a burst its packet checksum repairs, one beyond repair.
  void SetUp() override {
    SetOnDisk::SetUp();
    write_inputs(set);
    write("sub/b.bin", set.files()[1].content + "appended");
    std::string shifted = set.files()[2].content;
    shifted.insert(300, "ins");
    damage(shifted, 1000, 2);
    write("d.dat", shifted);
    std::filesystem::remove(std::filesystem::path(path("e.dat")));
    write("set.pa3", set.index_file() + set.comment("stored with the set"));
    std::string repaired = recovery_block(set, kSliceSize, 1, 'q');
    damage(repaired, repaired.size() - 100, 2);
    std::string broken = recovery_block(set, kSliceSize, 2, 'w');
    damage(broken, broken.size() - 200, 40);
    std::string blocks = recovery_block(set, kSliceSize, 0, 'r') + repaired + broken;
    for (uint16_t index = 3; index < kRecoveryCount; ++index)
      blocks += recovery_block(set, kSliceSize, index, char('a' + index));
    write("set.vol0+8.pa3", blocks);
    for (const char* name : kFollowed) date_back(name, 3600);
    run.cache_dir = cache_dir.u16() + platform::kSeparator;
    run.cache_skip = 7;
  }

  void date_back(std::string_view name, uint64_t seconds) const {
    ASSERT_TRUE(platform::set_last_write_time(path(name),
                                              platform::system_time() - seconds * kSecond));
  }

  std::map<std::string, platform::FileIdentity> followed() const {
    std::map<std::string, platform::FileIdentity> files;
    for (const char* name : kFollowed) EXPECT_TRUE(platform::path_identity(path(name), files[name]));
    return files;
  }

  struct run_result {
    std::string report;
    int exit_code;
    std::vector<std::string> read;
  };
  run_result verify() const {
    ReadCounter counter(followed());
    ConsoleCapture console;
    std::u16string comment;
    const int exit_code = verify_recovery_set(run, comment, 0);
    return {report_text(console.text()), exit_code, counter.read()};
  }

  std::u16string hex_id() const {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", set.id());
    return std::u16string(text, text + 8);
  }
  static std::string read_bytes(const std::u16string& file) {
    std::ifstream in(std::filesystem::path(file), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static constexpr const char* kFollowed[] = {"a.bin", "sub/b.bin", "d.dat", "set.pa3",
                                              "set.vol0+8.pa3"};
  static constexpr const char* kInputs[] = {"a.bin", "sub/b.bin", "d.dat"};
  TestSet set{{{"a.bin", garbage(2000, 1)},
               {"sub/b.bin", garbage(700, 2)},
               {"d.dat", garbage(1500, 3)},
               {"e.dat", garbage(900, 4)}},
              kSliceSize,
              kRecoveryCount};
  TempDir cache_dir;
};

TEST_F(CacheVerify, ASecondRunReadsNoInputFileAndReportsTheSame) {
  const run_result first = verify();
  EXPECT_EQ(first.exit_code, 4) << first.report;
  EXPECT_NE(first.report.find("Recovery Slice avail\t: 7\n"), std::string::npos);
  EXPECT_NE(first.report.find("5/     6 Damaged  : \"d.dat\""), std::string::npos);
  std::vector<std::string> all(std::begin(kFollowed), std::end(kFollowed));
  std::sort(all.begin(), all.end());
  EXPECT_EQ(first.read, all);

  const run_result second = verify();
  EXPECT_EQ(second.report, first.report);
  EXPECT_EQ(second.exit_code, first.exit_code);
  for (const char* name : kInputs)
    EXPECT_EQ(std::count(second.read.begin(), second.read.end(), name), 0) << name;
  // Nothing needs the recovery blocks' file: its blocks come from the cache.
  EXPECT_EQ(std::count(second.read.begin(), second.read.end(), "set.vol0+8.pa3"), 0);
}

TEST_F(CacheVerify, AChangedFileIsTheOnlyOneReadAgain) {
  for (const char* changed : {"a.bin", "sub/b.bin", "d.dat", "set.vol0+8.pa3"}) {
    SCOPED_TRACE(changed);
    const run_result first = verify();
    date_back(changed, 7200);
    const run_result second = verify();
    EXPECT_EQ(second.report, first.report);
    std::vector<std::string> inputs_read;
    for (const std::string& name : second.read)
      if (name != "set.pa3") inputs_read.push_back(name);
    EXPECT_EQ(inputs_read, std::vector<std::string>{changed});
    // The run stored the changed file's result: the next one reads nothing.
    const run_result third = verify();
    EXPECT_EQ(third.report, first.report);
    EXPECT_EQ(std::count(third.read.begin(), third.read.end(), changed), 0);
  }
}

#ifndef _WIN32
// Bytes changed in place and the last-write time put back, as dd and
// touch -r do: the same size and times, but the change time moved, so the
// file is read again and found damaged.
TEST_F(CacheVerify, AChangeUnderAPutBackLastWriteTimeIsReadAgain) {
  const run_result first = verify();
  EXPECT_NE(first.report.find("Complete : \"a.bin\""), std::string::npos) << first.report;
  platform::FileIdentity stored;
  ASSERT_TRUE(platform::path_identity(path("a.bin"), stored));
  platform::FileIdentity edited;
  // Edited again until the file system's clock shows it: a change within
  // the tick of the last one would leave the change time as it was.
  do {
    std::fstream file(std::filesystem::path(path("a.bin")),
                      std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(100);
    file.put(char(set.files()[0].content[100] ^ 0x5A));
    file.close();
    ASSERT_TRUE(platform::set_last_write_time(path("a.bin"), stored.last_write_time));
    ASSERT_TRUE(platform::path_identity(path("a.bin"), edited));
  } while (edited.change_time == stored.change_time);
  EXPECT_EQ(edited.size, stored.size);
  EXPECT_EQ(edited.last_write_time, stored.last_write_time);

  const run_result second = verify();
  EXPECT_EQ(second.exit_code, 4) << second.report;
  EXPECT_NE(second.report.find("Damaged  : \"a.bin\""), std::string::npos) << second.report;
  EXPECT_EQ(std::count(second.read.begin(), second.read.end(), "a.bin"), 1);
}
#endif

// A cache broken between runs is not taken: the run reads every input file
// again, reports as the first one did, and leaves a cache the next run uses.
TEST_F(CacheVerify, ABrokenCacheIsRebuilt) {
  struct Case {
    const char* what;
    void (*edit)(std::string& record, std::string& profile);
  };
  const Case cases[] = {
      {"a record byte", [](std::string& record, std::string&) { record[record.size() / 2] ^= 1; }},
      {"a profile byte", [](std::string&, std::string& profile) { profile[3] ^= 0x20; }},
      {"the record cut", [](std::string& record, std::string&) { record.resize(40); }},
      {"the profile emptied", [](std::string&, std::string& profile) { profile.clear(); }},
  };
  const run_result first = verify();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string record_path = cache_dir / u"3_" + hex_id() + u".bin";
    const std::u16string profile_path = cache_dir / u"3_" + hex_id() + u".ini";
    std::string record = read_bytes(record_path);
    std::string profile = read_bytes(profile_path);
    ASSERT_FALSE(record.empty());
    ASSERT_FALSE(profile.empty());
    c.edit(record, profile);
    write_bytes(record_path, record);
    write_bytes(profile_path, profile);
    const run_result rebuilt = verify();
    EXPECT_EQ(rebuilt.report, first.report);
    EXPECT_EQ(rebuilt.exit_code, first.exit_code);
    for (const char* name : kInputs)
      EXPECT_EQ(std::count(rebuilt.read.begin(), rebuilt.read.end(), name), 1) << name;
    EXPECT_EQ(verify().read, std::vector<std::string>{"set.pa3"});
  }
}

}  // namespace
