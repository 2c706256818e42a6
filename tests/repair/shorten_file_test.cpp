// Cutting an input file that has extra bytes at its end.
#include "repair/shorten_file.h"

#include <filesystem>
#include <string>

#include "repair_folder.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

namespace {

using ShortenFile = RepairFolder;

TEST_F(ShortenFile, CutsInPlaceOrThroughABackup) {
  struct Case {
    KeepOld keep;
    int64_t size;
    bool read_only;
  };
  const Case cases[] = {
      {KeepOld::none, 4, false},   {KeepOld::none, 0, false},   {KeepOld::none, 4, true},
      {KeepOld::backup, 4, false}, {KeepOld::backup, 0, false}, {KeepOld::backup, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.keep) << " " << c.size << " " << c.read_only);
    TearDown();
    SetUp();
    write_file(u"data.bin", "0123appended");
    if (c.read_only) {
      ASSERT_TRUE(platform::set_read_only(at(u"data.bin"), true));
    }
    ASSERT_EQ(shorten_file(at(u"data.bin"), c.size, c.keep), 0);
    EXPECT_EQ(read_file(u"data.bin"), std::string("0123").substr(0, static_cast<size_t>(c.size)));
    EXPECT_EQ(read_only(u"data.bin"), c.read_only);
    if (c.keep == KeepOld::backup) {
      EXPECT_EQ(names(), (std::set<std::u16string>{u"data.bin", u"data.bin.1"}));
      EXPECT_EQ(read_file(u"data.bin.1"), "0123appended");
      EXPECT_EQ(read_only(u"data.bin.1"), c.read_only);
    } else {
      EXPECT_EQ(names(), std::set<std::u16string>{u"data.bin"});
    }
  }
}

// The copy for the backup is a file of the run's own: a file of the user's
// under the name such copies once had is only a bystander.
TEST_F(ShortenFile, TheOldWorkFileNameIsABystander) {
  write_file(u"data.bin", "0123appended");
  write_file(u"data.bin_par.tmp", "someone else's");
  ASSERT_EQ(shorten_file(at(u"data.bin"), 4, KeepOld::backup), 0);
  EXPECT_EQ(read_file(u"data.bin"), "0123");
  EXPECT_EQ(read_file(u"data.bin.1"), "0123appended");
  EXPECT_EQ(read_file(u"data.bin_par.tmp"), "someone else's");
  EXPECT_EQ(names(), (std::set<std::u16string>{u"data.bin", u"data.bin.1", u"data.bin_par.tmp"}));
}

#ifndef _WIN32
// With a backup asked for, a copy that cannot be made (files may not grow
// past 2 bytes here) changes nothing: the file is not cut without it.
TEST_F(ShortenFile, NoCutWithoutTheBackup) {
  write_file(u"data.bin", "0123appended");
  struct rlimit before;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = before;
  small.rlim_cur = 2;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int result = shorten_file(at(u"data.bin"), 4, KeepOld::backup);
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(read_file(u"data.bin"), "0123appended");
  EXPECT_EQ(names(), std::set<std::u16string>{u"data.bin"});
}
#endif

TEST_F(ShortenFile, FilesPast4GiB) {
  constexpr int64_t k4GiB = int64_t{1} << 32;
  {
    platform::File file;
    ASSERT_TRUE(file.open(at(u"big"), platform::OpenMode::create_new));
    ASSERT_TRUE(file.set_size(k4GiB + 100));
  }
  ASSERT_EQ(shorten_file(at(u"big"), k4GiB + 1, KeepOld::none), 0);
  platform::FileInfo info;
  ASSERT_TRUE(platform::file_info(at(u"big"), info));
  EXPECT_EQ(info.size, k4GiB + 1);
}

TEST_F(ShortenFile, AMissingFileFails) {
  EXPECT_EQ(shorten_file(at(u"missing"), 0, KeepOld::none), 1);
  EXPECT_EQ(shorten_file(at(u"missing"), 0, KeepOld::backup), 1);
  EXPECT_TRUE(names().empty());
}

#ifndef _WIN32
// Cutting a link in place would cut the file it leads to: the link is
// replaced by a shortened copy instead.
TEST_F(ShortenFile, ALinkIsReplacedNotCutThrough) {
  for (const KeepOld keep : {KeepOld::none, KeepOld::backup}) {
    TearDown();
    SetUp();
    write_file(u"target", "0123appended");
    std::filesystem::create_symlink("target", root_ / "data.bin");
    ASSERT_EQ(shorten_file(at(u"data.bin"), 4, keep), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(root_ / "data.bin"));
    EXPECT_EQ(read_file(u"data.bin"), "0123");
    EXPECT_EQ(read_file(u"target"), "0123appended");
    EXPECT_EQ(std::filesystem::is_symlink(root_ / "data.bin.1"), keep == KeepOld::backup);
    EXPECT_EQ(names().size(), keep == KeepOld::backup ? 3u : 2u);
  }
}
#endif

}  // namespace
