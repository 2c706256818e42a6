/*
 * Checks NameIndex, an index built over a NameList, against the list itself. contains tells
 * whether a name is in the list by the same-file rule. has_longer tells whether some listed name
 * is longer than the query and begins with it under that rule. The tests cover a fixed table,
 * names appended after the index was built (seen only once add is called with their offset), and
 * random names compared with a plain walk over the list.
 */
#include "common/name_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/name_list.h"
#include "common/paths.h"
#include "platform/platform.h"

namespace {

NameList list_of(std::initializer_list<const char16_t*> names) {
  NameList list;
  // Each add_file_path call is expected to return 0; a failing one is reported, but the list is
  // still returned with whatever was added.
  for (const char16_t* name : names) EXPECT_EQ(add_file_path(list, name), 0);
  return list;
}

// The same-file rule: exact on Linux, ASCII case ignored on Windows.
TEST(NameIndex, FindsNamesAndLongerNamesByTheSameFileRule) {
  NameList list = list_of({u"a.txt", u"Sub/B.bin", u"abc", u"abcd", u"caf\u00e9", u"x_y"});
  NameIndex index(list);
  const bool windows = platform::kWindows;
  // contained is the expected answer of contains and longer the expected answer of has_longer.
  // "abc" is both because "abcd" extends it. The empty query has a longer name whenever the list
  // holds any name. "SUB/" is a prefix of "Sub/B.bin" only where ASCII case folds, so its
  // expectation is the platform flag.
  const struct {
    const char16_t* name;
    bool contained;
    bool longer;
  } cases[] = {
      {u"a.txt", true, false},
      {u"A.TXT", windows, false},
      {u"a.tx", false, true},
      {u"sub/b.bin", windows, false},
      {u"Sub/", false, true},
      {u"SUB/", false, windows},
      {u"ab", false, true},
      {u"abc", true, true},
      {u"ABCD", windows, false},
      {u"abcde", false, false},
      {u"CAF\u00e9", windows, false},
      {u"caf\u00c9", false, false},   // only ASCII letters fold
      {u"X_", false, windows},
      {u"", false, true},
      {u"zzz", false, false},
  };
  for (const auto& c : cases) {
    const std::u16string name(c.name);
    // Labels a failure with the query; each UTF-16 unit is cast to one char, so only ASCII queries
    // read back exactly.
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    EXPECT_EQ(index.contains(name), c.contained);
    EXPECT_EQ(index.has_longer(name), c.longer);
  }
}

TEST(NameIndex, NamesAppendedLaterAreFoundToo) {
  NameList list = list_of({u"m"});
  NameIndex index(list);
  // The list's length before the append is the offset at which the appended name starts, and that
  // offset is what add needs.
  const int offset = list.length;
  ASSERT_EQ(add_file_path(list, u"other/copy.bin"), 0);
  // The index only knows the names present when it was built, until add is told about later ones.
  EXPECT_FALSE(index.contains(u"other/copy.bin"));
  index.add(offset);
  EXPECT_TRUE(index.contains(u"other/copy.bin"));
  EXPECT_TRUE(index.has_longer(u"other/"));
  // The whole name has no longer name beginning with it, so has_longer is false even though
  // contains is true.
  EXPECT_FALSE(index.has_longer(u"other/copy.bin"));
  EXPECT_TRUE(index.contains(u"m"));
  // An index over an empty list contains nothing, not even the empty name.
  EXPECT_FALSE(NameIndex(NameList{}).contains(u""));
}

// Against the walk over the list on names that differ in case, length and
// in the characters around the ASCII letters ('@', '[', '_', '`', '{').
TEST(NameIndex, AnswersAsAWalkOverTheListWould) {
  // A fixed seed makes every run draw the same names and queries.
  std::mt19937 random(7);
  const std::u16string letters = u"aAbB@[_`{/.\u00e9";
  const auto random_name = [&] {
    std::u16string name;
    // n starts at 0 to 4 and the loop runs n + 1 times, so each name is 1 to 5 characters long.
    for (int n = int(random() % 5); n >= 0; --n) name += letters[random() % letters.size()];
    return name;
  };
  NameList list;
  std::vector<std::u16string> names;
  for (int i = 0; i < 300; ++i) {
    names.push_back(random_name());
    ASSERT_EQ(add_file_path(list, names.back()), 0);
  }
  NameIndex index(list);
  for (int i = 0; i < 2000; ++i) {
    const std::u16string query = random_name();
    bool longer = false;
    for (const std::u16string& name : names)
      longer |= name.size() > query.size() && names_equal(name.substr(0, query.size()), query);
    // name_in_list answers 1 when the name is found, so the index's bool is compared with that.
    EXPECT_EQ(index.contains(query), name_in_list(list, query) == 1);
    EXPECT_EQ(index.has_longer(query), longer);
  }
}

}  // namespace
