// Names that may hold pieces of an input file, and the patterns that list them.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "verify/similar_names.h"

namespace {

TEST(SimilarNames, WhichNamesAreSimilar) {
  const struct {
    const char16_t* found;
    const char16_t* name;
    bool similar;
  } cases[] = {
      {u"movie.avi.001", u"movie.avi", true},
      {u"movie.avi_2", u"movie.avi", true},
      {u"movie.avi.999", u"movie.avi", true},
      {u"data.2", u"data", true},
      {u"MOVIE.AVI.002", u"movie.avi", true},
      {u"movie.002.avi", u"movie.avi", true},
      {u"movie.part.avi", u"movie.avi", true},
      {u"movie_copy.avi", u"movie.avi", false},
      {u"movie.avi.0", u"movie.avi", false},
      {u"movie.avi.1000", u"movie.avi", false},
      {u"movie.avi.", u"movie.avi", false},
      {u"movie.avi.x1", u"movie.avi", false},
      {u"movie.avi", u"movie.avi", false},
      {u"movie.a.b.avi", u"movie.avi", false},
      {u"other.avi", u"movie.avi", false},
      // A numbered piece whose name is written differently.
      {u"caf_.txt.001", u"caf\u00E9.txt", true},
      {u"movie.txt.001", u"movie.avi", false},
      // Digits after the dot count only beside an extension that is no number.
      {u"data.7.001", u"data.001", false},
      // Letters outside ASCII mangled by another system.
      {u"caf_.txt", u"caf\u00E9.txt", true},
      {u"caf.txt", u"caf\u00E9.txt", true},
      {u"cafe.txt", u"caf\u00E9.txt", true},
      {u"xyz_.txt", u"caf\u00E9.txt", false},
      {u"\u00FC\u00FC\u00FC.txt", u"abc.txt", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_similar_name(c.found, c.name), c.similar) << "case " << (&c - cases);
}

TEST(SimilarNames, Patterns) {
  EXPECT_EQ(similar_name_pattern(u"movie.avi"), u"movie*.avi*");
  EXPECT_EQ(similar_name_pattern(u"data"), u"data*");
  // An extension of 8 characters or more is part of the name.
  EXPECT_EQ(similar_name_pattern(u"notes.backups"), u"notes.backups*");

  std::u16string pattern;
  ASSERT_TRUE(wide_char_pattern(u"caf\u00E9.txt", 100, pattern));
  EXPECT_EQ(pattern, u"caf*.txt*");
  ASSERT_TRUE(wide_char_pattern(u"\u00FC\u00FCber \u00E9t\u00E9", 100, pattern));
  EXPECT_EQ(pattern, u"*ber *t*");
  EXPECT_FALSE(wide_char_pattern(u"plain.txt", 100, pattern));
  // Only a few such characters for the length of the path.
  EXPECT_FALSE(wide_char_pattern(u"\u00E9\u00E9\u00E9.txt", 11, pattern));
  EXPECT_TRUE(wide_char_pattern(u"\u00E9\u00E9\u00E9.txt", 12, pattern));

  // The patterns list what they are meant to, ASCII case aside.
  EXPECT_TRUE(platform::wildcard_match(similar_name_pattern(u"movie.avi"), u"Movie.002.AVI"));
  EXPECT_TRUE(platform::wildcard_match(u"caf*.txt*", u"caf_.txt"));
}

}  // namespace
