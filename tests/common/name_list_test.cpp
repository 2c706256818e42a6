/*
 * Checks the NameList helpers. Names appended by add_file_path are walked by offset with name_at
 * and next_name in the order they were added. name_in_list finds them by the same-file rule.
 * remove_name deletes the name at an offset and moves later names down, and sort_name_list orders
 * names ignoring case while keeping equal names in their order.
 */
#include "common/name_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

std::vector<std::u16string> entries(const NameList& list) {
  std::vector<std::u16string> out;
  // Walks from offset 0 while the offset is below length; next_name gives the offset just past
  // each name.
  for (int offset = 0; offset < list.length; offset = next_name(list, offset))
    out.emplace_back(name_at(list, offset));
  return out;
}

TEST(NameList, GrowsInStepsAndKeepsOrder) {
  NameList list;
  std::vector<std::u16string> names;
  for (int i = 0; i < 600; ++i) {
    names.push_back(u"folder/file-" + std::u16string(i % 7, u'x') + char16_t(u'A' + i % 26));
    ASSERT_EQ(add_file_path(list, names.back()), 0);
  }
  EXPECT_EQ(entries(list), names);
  // After 600 names the capacity has grown past one step, always by whole steps, and still exceeds
  // the length.
  EXPECT_GT(list.capacity, kNameListStep);
  EXPECT_EQ(list.capacity % kNameListStep, 0);
  EXPECT_LT(list.length, list.capacity);
}

TEST(NameList, FindsNamesByTheSameFileRule) {
  NameList list;
  add_file_path(list, u"a.txt");
  add_file_path(list, u"Sub/B.bin");
  EXPECT_EQ(name_in_list(list, u"a.txt"), 1);
  EXPECT_EQ(name_in_list(list, u"Sub/B.bin"), 1);
  EXPECT_EQ(name_in_list(list, u"sub/b.bin"), platform::kWindows ? 1 : 0);
  EXPECT_EQ(name_in_list(list, u"a.tx"), 0);
  EXPECT_EQ(name_in_list(NameList(), u"a"), 0);
}

TEST(NameList, RemoveMovesLaterEntriesDownAndClears) {
  NameList list;
  for (auto name : {u"one", u"two", u"three"}) add_file_path(list, name);
  const int before = list.length;
  // With "one" taking 4 units, offset 4 is "two"; the return is the new length, before minus the 4
  // units of "two", and then 4 once "three" (6 units) goes too.
  EXPECT_EQ(remove_name(list, 4), before - 4);
  EXPECT_EQ(entries(list), (std::vector<std::u16string>{u"one", u"three"}));
  // Units freed at the end by the move must be zero.
  for (int i = list.length; i < before; ++i) EXPECT_EQ(list.data[i], 0) << i;
  EXPECT_EQ(remove_name(list, 4), 4);
  EXPECT_EQ(remove_name(list, 0), 0);
}

TEST(NameList, SortIgnoresCaseAndIsStable) {
  NameList list;
  for (auto name : {u"b", u"A", u"a", u"B", u"_x", u"c"}) add_file_path(list, name);
  sort_name_list(list);
  // '_' sorts first because letters compare as lower case; "A" before "a" and "b" before "B" keep
  // their insertion order.
  EXPECT_EQ(entries(list), (std::vector<std::u16string>{u"_x", u"A", u"a", u"b", u"B", u"c"}));
}

}  // namespace
