/*
 * Checks the console progress line. progress_start prints a clamped percentage with a title.
 * progress_update and progress_file reprint only what changed and read the keys waiting.
 * check_keys reads keys without printing a percentage, and progress_end closes the line. The
 * fixture sends output to a ConsoleCapture, whose still pace clock makes each take() return
 * exactly what one step printed. Keys come from ScriptedKeys: 'p' pauses, 'r' resumes and 'c'
 * cancels, in either case.
 */
#include "common/progress.h"

#include <gtest/gtest.h>

#include <string>

#include "common/console.h"
#include "common/test_support.h"
#include "platform/platform.h"

namespace {

class Progress : public testing::Test {
 protected:
  // UTF-8 output lets the expected strings be compared byte for byte.
  void SetUp() override { set_console_code_page(platform::kCodePageUtf8); }
  // Closes any line a test left open, so the next test's capture starts clean.
  void TearDown() override { progress_end(); }
  ConsoleCapture console;
};

TEST_F(Progress, ClampsAndPrintsOnlyChanges) {
  progress_start(130, "Computing");
  // 130 clamps to 100. The percentage fills three columns, then comes " : title", and '\r' lets
  // the next print overwrite the line.
  EXPECT_EQ(console.take(), "100% : Computing\r");
  progress_start(-5, "x");
  EXPECT_EQ(console.take(), "  0% : x\r");
  EXPECT_EQ(progress_update(7), run_status::ok);
  EXPECT_EQ(console.take(), "  7%\r");
  EXPECT_EQ(progress_update(7), run_status::ok);
  // The same percentage again prints nothing.
  EXPECT_EQ(console.take(), "");
  EXPECT_EQ(progress_update(130), run_status::ok);
  EXPECT_EQ(console.take(), "100%\r");
}

TEST_F(Progress, EndPrintsTheMissingHundred) {
  progress_start(100, "a");
  console.take();
  progress_end();
  // At 100% the end only adds a newline; below 100% it first prints "100%", and a second end
  // prints nothing.
  EXPECT_EQ(console.take(), "\n");
  progress_start(40, "a");
  console.take();
  progress_end();
  EXPECT_EQ(console.take(), "100%\n");
  progress_end();   // closed already
  EXPECT_EQ(console.take(), "");
}

TEST_F(Progress, UpdateKeys) {
  struct Case {
    std::string_view keys;
    run_status result;
    std::string_view printed;
  };
  const Case cases[] = {
      {"pxr", run_status::ok, "pause\r 42% \r"},          // x is ignored while paused
      {"PR", run_status::ok, "pause\r 42% \r"},
      {"c", run_status::cancelled, "\ncancel\n"},
      {"C", run_status::cancelled, "\ncancel\n"},
      {"pxc", run_status::cancelled, "pause\r\ncancel\n"},
      {"x", run_status::ok, " 42%\r"},                   // read and ignored, then the update
  };
  for (const Case& c : cases) {
    progress_start(10, "t");
    console.take();
    ScriptedKeys keys(c.keys);
    EXPECT_EQ(progress_update(42), c.result) << c.keys;
    EXPECT_EQ(console.take(), c.printed) << c.keys;
    // Every scripted key must have been read.
    EXPECT_EQ(keys.left(), 0u) << c.keys;
  }
}

TEST_F(Progress, FileLineShowsAShortName) {
  const std::u16string path = u"/data/" + std::u16string(100, u'n');
  // A 100-character name is cut to 67 characters plus "...", 70 columns, and shown in quotes.
  const std::string shown = "\"" + std::string(67, 'n') + "...\"";
  EXPECT_EQ(progress_file(5, path), run_status::ok);
  EXPECT_EQ(console.take(), "  5% : " + shown + "\r");
  {
    ScriptedKeys keys("c");
    EXPECT_EQ(progress_file(6, path), run_status::cancelled);
    // Cancelling here prints only "cancel", with no line for 6%.
    EXPECT_EQ(console.take(), "cancel\n");
  }
  {
    ScriptedKeys keys("pr");
    EXPECT_EQ(progress_file(50, path), run_status::ok);
    // While paused, the file line shows the name in place of the percentage.
    EXPECT_EQ(console.take(), "pause: " + shown + "\r 50% \r");
  }
  {
    ScriptedKeys keys("pc");
    EXPECT_EQ(progress_file(50, path), run_status::cancelled);
    EXPECT_EQ(console.take(), "pause: " + shown + "\r\ncancel\n");
  }
}

TEST_F(Progress, CheckKeysWithoutALine) {
  struct Case {
    std::string_view keys;
    run_status result;
    std::string_view printed;
  };
  const Case cases[] = {
      {"", run_status::ok, ""},
      {"x", run_status::ok, ""},
      {"c", run_status::cancelled, "cancel\n"},
      {"pxr", run_status::ok, "pause\r"},
      {"pc", run_status::cancelled, "pause\rcancel\n"},
  };
  for (const Case& c : cases) {
    ScriptedKeys keys(c.keys);
    EXPECT_EQ(check_keys(), c.result) << c.keys;
    EXPECT_EQ(console.take(), c.printed) << c.keys;
  }
}

TEST(ShortName, Table) {
  struct Case {
    std::u16string path;
    int width;
    std::u16string out;
  };
  const std::u16string hundred(100, u'a');
  // Only the last component is kept, after '/' or '\' and with a trailing separator; 70 characters
  // fit exactly, and longer names are cut to leave room for "...".
  const Case cases[] = {
      {u"dir/abc", 70, u"abc"},
      {u"dir\\abc", 70, u"abc"},
      {u"dir/name/", 70, u"name/"},
      {u"/d/" + hundred, 70, std::u16string(67, u'a') + u"..."},
      {std::u16string(70, u'a'), 70, std::u16string(70, u'a')},
      // 40 wide characters are 80 columns: 33 of them leave 4, too few for another.
      {std::u16string(40, u'\u65E5'), 70, std::u16string(33, u'\u65E5') + u"..."},
      // A surrogate pair is never cut in two.
      {std::u16string(64, u'a') + u"\U0001F600" + std::u16string(10, u'b'), 70,
       std::u16string(64, u'a') + u"..."},
  };
  for (const Case& c : cases) {
    std::u16string out;
    short_name(c.path, c.width, out);
    EXPECT_EQ(out, c.out);
  }
}

}  // namespace
