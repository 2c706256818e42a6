/*
 * Checks the text conversions. check_utf8 classifies a byte string, and to_utf8 and utf8_to_wide
 * convert between UTF-16 and UTF-8 within a length limit. to_console encodes text for a console
 * code page. On failure utf8_to_wide and to_console return 1 and leave a fixed message in the
 * output instead of part of the text.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace {

TEST(CheckUtf8, Table) {
  struct Case {
    std::string_view bytes;
    int result;
  };
  // Results: 0 for valid text, even when it stops inside a sequence; 1 for bytes never used in
  // UTF-8 (C0, C1, F5 and above, FF); 2 for a continuation byte without a start or a sequence
  // broken off by a non-continuation byte.
  const Case cases[] = {
      {"", 0},
      {"plain", 0},
      {"\xC3\xA9", 0},
      {"\xE6\x97\xA5\xE6\x9C\xAC", 0},
      {"\xF0\x9F\x98\x80", 0},
      {"\xE3\x81", 0},          // ends inside a sequence
      {"\xC0\x80", 1},          // never in UTF-8
      {"a\xC1", 1},
      {"\xF5\x80\x80\x80", 1},
      {"\xFF", 1},
      {"\x80", 2},              // continuation without a start
      {"a\xBF", 2},
      {"\xC3" "a", 2},          // sequence broken off
      {"\xE6\x97" "a", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(check_utf8(c.bytes), c.result) << testing::PrintToString(c.bytes);
}

TEST(Utf8, EncodesWithLengthAndReplacesLoneSurrogates) {
  struct Case {
    std::u16string_view text;
    std::string_view utf8;
  };
  // A lone surrogate of either half becomes U+FFFD, three bytes, and utf8_length counts those same
  // bytes.
  const Case cases[] = {
      {u"abc", "abc"},
      {u"\u65E5\u672C", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {u"\u00E9", "\xC3\xA9"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {u"a\xD800" u"b", "a\xEF\xBF\xBD" "b"},
      {u"\xDC00", "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(to_utf8(c.text, out), 0);
    EXPECT_EQ(out, c.utf8);
    EXPECT_EQ(utf8_length(c.text), c.utf8.size());
  }
  std::string out;
  // Each character takes 3 bytes: 1023 give 3069, which fits, while 1024 give 3072, which does
  // not.
  EXPECT_EQ(to_utf8(std::u16string(1024, u'\u65E5'), out), 1);   // 3072 bytes do not fit
  EXPECT_EQ(to_utf8(std::u16string(1023, u'\u65E5'), out), 0);
  EXPECT_EQ(out.size(), 3069u);
}

TEST(Utf8ToWide, ConvertsOrSaysTooLong) {
  std::u16string out;
  EXPECT_EQ(utf8_to_wide("\xE6\x97\xA5/x", out), 0);
  EXPECT_EQ(out, u"\u65E5/x");
  // 1023 ASCII bytes convert; 1024 fail with the message, and a truncated sequence gives the same
  // message.
  EXPECT_EQ(utf8_to_wide(std::string(1023, 'a'), out), 0);
  EXPECT_EQ(utf8_to_wide(std::string(1024, 'a'), out), 1);
  EXPECT_EQ(out, u"filename is too long");
  EXPECT_EQ(utf8_to_wide("\xC3", out), 1);
  EXPECT_EQ(out, u"filename is too long");
}

TEST(ToConsole, Utf8AndLimits) {
  std::string out;
  EXPECT_EQ(to_console(u"\u65E5\u672C.pa3", out, platform::kCodePageUtf8), 0);
  EXPECT_EQ(out, "\xE6\x97\xA5\xE6\x9C\xAC.pa3");
  // 3072 bytes exceed the limit, so only the message is left.
  EXPECT_EQ(to_console(std::u16string(3072, u'a'), out, platform::kCodePageUtf8), 1);
  EXPECT_EQ(out, "cannot encode");
  // A lone surrogate: Windows writes U+FFFD, Linux converts strictly.
  EXPECT_EQ(to_console(u"a\xD800", out, platform::kCodePageUtf8), platform::kWindows ? 0 : 1);
  EXPECT_EQ(out, platform::kWindows ? "a\xEF\xBF\xBD" : "cannot encode");
}

TEST(ToConsole, NoLookAlikesInNarrowCodePages) {
  if constexpr (!platform::kWindows) GTEST_SKIP() << "Linux consoles are UTF-8";
  std::string out;
  // U+0100 has no place in code page 437; a best-fit conversion would give 'A'.
  to_console(u"\u0100", out, 437);
  EXPECT_NE(out, "A");
  // Plain ASCII converts in code page 437 and returns 0.
  EXPECT_EQ(to_console(u"plain", out, 437), 0);
  EXPECT_EQ(out, "plain");
}

}  // namespace
