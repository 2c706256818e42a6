// UTF conversions, code pages and wildcard matching.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

TEST(Utf, ValidTextRoundTrips) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"", u""},
      {"plain.txt", u"plain.txt"},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"\xC3\xA9", u"\u00E9"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xEF\xBF\xBF", u"\uFFFF"},
      {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},           // a surrogate pair
      {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},           // the last code point
      {"\xE6\x97\xA5\xE6\x9C\xAC.pa3", u"\u65E5\u672C.pa3"},
  };
  for (const Case& c : cases) {
    std::u16string wide;
    std::string narrow;
    EXPECT_TRUE(platform::utf8_to_utf16(c.utf8, wide)) << c.utf8;
    EXPECT_EQ(wide, c.utf16) << c.utf8;
    EXPECT_TRUE(platform::utf16_to_utf8(c.utf16, narrow)) << c.utf8;
    EXPECT_EQ(narrow, c.utf8);
  }
}

TEST(Utf, BrokenUtf8IsRefused) {
  const std::string cases[] = {
      "\x80",                  // continuation without a lead
      "\xC0\x80",              // overlong NUL
      "\xC1\xBF",              // overlong
      "\xE0\x80\xAF",          // overlong '/'
      "\xED\xA0\x80",          // encoded surrogate
      "\xF4\x90\x80\x80",      // past U+10FFFF
      "\xF5\x80\x80\x80",      // never a lead byte
      "\xFF",                  //
      "ok\xE2\x82",            // cut short at the end
      "\xE2\x82x",             // cut short by a plain byte
      "\xF0\x9F\x98",          // four-byte form cut short
  };
  for (const std::string& c : cases) {
    std::u16string wide;
    EXPECT_FALSE(platform::utf8_to_utf16(c, wide)) << testing::PrintToString(c);
  }
}

TEST(Utf, UnpairedSurrogatesAreRefused) {
  const std::u16string cases[] = {
      u"\xD800", u"\xDC00", std::u16string(u"\xD800") + u"a", u"a\xDBFF",
      std::u16string(u"\xDC00") + u"\xD800",
  };
  for (const std::u16string& c : cases) {
    std::string narrow;
    EXPECT_FALSE(platform::utf16_to_utf8(c, narrow));
  }
}

TEST(CodePage, Utf8IsExact) {
  std::string narrow;
  ASSERT_TRUE(platform::to_code_page(u"\u65E5\u20AC", platform::kCodePageUtf8, narrow));
  EXPECT_EQ(narrow, "\xE6\x97\xA5\xE2\x82\xAC");
  std::u16string wide;
  ASSERT_TRUE(platform::from_code_page("\xE2\x82\xAC", platform::kCodePageUtf8, wide));
  EXPECT_EQ(wide, u"\u20AC");
  EXPECT_FALSE(platform::from_code_page("\xFF", platform::kCodePageUtf8, wide));
}

#ifdef _WIN32
TEST(CodePage, NarrowPagesShowNoLookAlikes) {
  std::string narrow;
  ASSERT_TRUE(platform::to_code_page(u"\u00E9", 1252, narrow));
  EXPECT_EQ(narrow, "\xE9");
  // A with macron has a best-fit 'A' in 1252; it must not be used.
  ASSERT_TRUE(platform::to_code_page(u"x\u0100", 1252, narrow));
  EXPECT_EQ(narrow, "x?");
  std::u16string wide;
  ASSERT_TRUE(platform::from_code_page("\x82", 437, wide));
  EXPECT_EQ(wide, u"\u00E9");
}
#else
TEST(CodePage, LinuxConsoleIsUtf8) {
  EXPECT_EQ(platform::console_output_code_page(), platform::kCodePageUtf8);
  std::string narrow;
  EXPECT_FALSE(platform::to_code_page(u"\xD800", 437, narrow));
}
#endif

TEST(Wildcard, MatchesAsWindowsDoes) {
  struct Case {
    std::u16string pattern;
    std::u16string name;
    bool match;
  };
  const Case cases[] = {
      {u"*", u"anything.at.all", true},
      {u"*", u"", true},
      {u"", u"", true},
      {u"", u"a", false},
      {u"*.txt", u"notes.TXT", true},
      {u"*.txt", u"notes.txt.bak", false},
      {u"*.txt", u"txt", false},
      {u"?.txt", u"a.txt", true},
      {u"?.txt", u"ab.txt", false},
      {u"?", u"", false},
      {u"a*b*c", u"aXXbYYc", true},
      {u"a*b*c", u"aXXbYY", false},
      {u"a*b", u"ab", true},
      {u"*ab", u"aab", true},          // the star has to give back a character
      {u"**x", u"x", true},
      {u"*.t?t", u"a.txt", true},
      {u"DATA.VOL*", u"data.vol00+05.pa3", true},
      {u"*.*", u"README", true},       // Windows: "*.*" takes names without a dot
      {u"x.*", u"x", true},
      {u"x.*", u"y", false},
      {u"x.*", u"x.y", true},
      {u"*a.*", u"b", false},
      {u"\u00E9*", u"\u00C9", false},  // only ASCII letters fold
      {u"[ab]", u"a", false},          // brackets are plain characters
      {u"[ab]", u"[AB]", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::wildcard_match(c.pattern, c.name), c.match)
        << std::string(c.pattern.begin(), c.pattern.end()) << " / "
        << std::string(c.name.begin(), c.name.end());
  }
}

}  // namespace
