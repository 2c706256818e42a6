#include "cli/recovery_name.h"

#include <gtest/gtest.h>

#include <string>

#include "common/console.h"
#include "common/paths.h"
#include "common/run_context.h"
#include "common/test_support.h"
#include "platform/platform.h"

namespace {

std::string narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

class RecoveryName : public testing::Test {
 protected:
  void SetUp() override { set_console_code_page(platform::kCodePageUtf8); }
  run_context run;
  void touch(std::u16string_view name) {
    platform::File file;
    ASSERT_TRUE(file.open(dir / name, platform::OpenMode::create_always));
  }
  // The full path of a name in the temporary folder, as settle_recovery_name gives it.
  std::u16string full(std::u16string_view name) {
    std::u16string out;
    EXPECT_GT(full_path(out, 1024, dir / name), 0);
    return out;
  }
  TempDir dir;
  ConsoleCapture console;
};

TEST_F(RecoveryName, CreationNames) {
  struct Case {
    std::u16string_view argument, name;
  };
  const Case cases[] = {
      {u"data", u"data.pa3"},
      {u"data.txt", u"data.txt.pa3"},
      {u"data.Par3", u"data.Par3"},
      {u"data.PAR2", u"data.PAR2"},
      {u"data.pA3", u"data.pA3"},
      {u"data.par", u"data.par.pa3"},
      {u"\u65E5\u672C", u"\u65E5\u672C.pa3"},
  };
  for (char16_t command : {u'c', u't'}) {
    for (const Case& c : cases) {
      ASSERT_EQ(settle_recovery_name(run, command, dir / c.argument), run_status::ok);
      EXPECT_EQ(run.recovery_path, full(c.name));
    }
  }
  EXPECT_EQ(console.text(), "");
}

// A name the system's own rules would change is refused, and a wildcard
// everywhere: the set's other files are looked for by the name.
TEST_F(RecoveryName, CreationRejectsNamesTheCheckWouldChange) {
  // Joined as text: a path object would take "a:b" for a drive on Windows.
  const std::u16string folder = dir.u16() + platform::kSeparator;
  for (std::u16string_view bad : {u"a*b", u"a?b"}) {
    EXPECT_EQ(settle_recovery_name(run, u'c', folder + std::u16string(bad)), run_status::error)
        << narrow(bad);
    EXPECT_EQ(console.take(), "PAR filename is invalid\n");
  }
  for (std::u16string_view name : {u"con.pa3", u"a:b", u"a<b", u"a|b"}) {
    EXPECT_EQ(settle_recovery_name(run, u'c', folder + std::u16string(name)),
              platform::kWindows ? run_status::error : run_status::ok)
        << narrow(name);
    EXPECT_EQ(console.take(), platform::kWindows ? "PAR filename is invalid\n" : "");
  }
  EXPECT_EQ(settle_recovery_name(run, u'c', dir / std::u16string(1010, u'a')), run_status::error);
  EXPECT_EQ(console.take(), "PAR filename is invalid\n");
  // Windows drops a trailing dot while resolving the path; Linux keeps it.
  ASSERT_EQ(settle_recovery_name(run, u'c', folder + u"x."), run_status::ok);
  EXPECT_EQ(run.recovery_path, full(platform::kWindows ? u"x.pa3" : u"x..pa3"));
}

TEST_F(RecoveryName, VerifyUsesAnExistingFileOrFindsOneOfTheSet) {
  touch(u"here.par2");
  ASSERT_EQ(settle_recovery_name(run, u'v', dir / u"here.par2"), run_status::ok);
  EXPECT_EQ(run.recovery_path, full(u"here.par2"));

  touch(u"missing.vol00+10.pa3");
  for (char16_t command : {u'v', u'r', u'l'}) {
    ASSERT_EQ(settle_recovery_name(run, command, dir / u"missing.pa3"), run_status::ok);
    EXPECT_EQ(run.recovery_path, full(u"missing.vol00+10.pa3"));
  }
  // A recovery-file name of a missing volume finds another; no extension means .pa3.
  ASSERT_EQ(settle_recovery_name(run, u'v', dir / u"missing.vol1+1.pa3"), run_status::ok);
  EXPECT_EQ(run.recovery_path, full(u"missing.vol00+10.pa3"));
  ASSERT_EQ(settle_recovery_name(run, u'v', dir / u"missing"), run_status::ok);
  EXPECT_EQ(run.recovery_path, full(u"missing.vol00+10.pa3"));
  EXPECT_EQ(console.text(), "");
}

TEST_F(RecoveryName, VerifyWithoutAMatch) {
  touch(u"other.vol0+1.par2");   // another extension
  std::filesystem::create_directory(dir.path() / "folder.pa3");
  for (std::u16string_view name : {u"other.pa3", u"none.pa3", u"folder"}) {
    EXPECT_EQ(settle_recovery_name(run, u'v', dir / name), run_status::error) << narrow(name);
    EXPECT_EQ(console.take(), "valid file is not found\n");
  }
  EXPECT_EQ(settle_recovery_name(run, u'v', dir / u"no-folder/x.pa3"), run_status::error);
  EXPECT_EQ(console.take(), "valid file is not found\n");
  // A name Windows cannot hold; on Linux just a missing file.
  EXPECT_EQ(settle_recovery_name(run, u'l', dir / u"a|b.pa3"), run_status::error);
  EXPECT_EQ(console.take(),
            platform::kWindows ? "PAR filename is invalid\n" : "valid file is not found\n");
}

}  // namespace
