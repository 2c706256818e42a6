#include "common/file_names.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "common/name_list.h"
#include "common/paths.h"
#include "platform/platform.h"

namespace {

// Expected names are written with '/'; the program's separator replaces it.
std::u16string native(std::u16string_view path) {
  std::u16string out(path);
  for (char16_t& c : out)
    if (c == u'/') c = platform::kSeparator;
  return out;
}

std::string narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out += c < 128 ? char(c) : '?';
  return out;
}

NameList list_of(std::initializer_list<std::u16string_view> names) {
  NameList list;
  for (std::u16string_view name : names) EXPECT_EQ(add_file_path(list, native(name)), 0);
  return list;
}

struct Case {
  std::u16string_view in, out;
  int flags;
};

TEST(SanitizeName, WithoutList) {
  const Case cases[] = {
      {u"ok.txt", u"ok.txt", 0},
      {u"a:b?.txt", u"a_b_.txt", kNameReplaced},
      {u"a<b>c|d\"e*f", u"a_b_c_d_e_f", kNameReplaced},
      {u"a\\b", u"a_b", kNameReplaced},                // a backslash is never a separator here
      {u"dir./x ", u"dir/x", kNameSeparators | kNameEdited},
      {u"a. ./b", u"a/b", kNameSeparators | kNameEdited},
      {u"/a//b", u"a/b", kNameSeparators | kNameEdited},
      {u"sub/f", u"sub/f", kNameSeparators},
      {u"x/", u"x/", kNameSeparators},                  // a folder entry keeps its separator
      {u"a\x01" u"b\x1f", u"ab", kNameEdited},
      {u"name. . ", u"name", kNameEdited},
      {u"con.txt", u"_con.txt", kNameEdited},
      {u"CLOCK$", u"_CLOCK$", kNameEdited},
      {u"nul.tar.gz", u"_nul.tar.gz", kNameEdited},
      {u"aux/", u"_aux/", kNameSeparators | kNameEdited},
      {u"a/com1/lpt9.x", u"a/_com1/_lpt9.x", kNameSeparators | kNameEdited},
      {u"COM0", u"COM0", 0},
      {u"COM10", u"COM10", 0},
      {u"CONSOLE", u"CONSOLE", 0},
      {u"LPT", u"LPT", 0},
      {u"xcon", u"xcon", 0},
  };
  for (const Case& c : cases) {
    std::u16string name(c.in);
    EXPECT_EQ(sanitize_name(name, nullptr), c.flags) << narrow(c.in);
    EXPECT_EQ(name, native(c.out)) << narrow(c.in);
  }
}

TEST(SanitizeName, RepairedNamesBecomeUniqueInList) {
  struct ListCase {
    std::initializer_list<std::u16string_view> list;
    std::u16string_view in, out;
    int flags;
  };
  const ListCase cases[] = {
      {{u"f.txt"}, u"f.txt.", u"f(1).txt", kNameEdited},
      {{u"f.txt"}, u"f.txt", u"f.txt", 0},   // only a repaired name is made unique
      {{u"f.txt", u"f(1).txt"}, u"f.txt ", u"f(2).txt", kNameEdited},
      {{}, u" ", u"(1)", kNameEdited},       // empty through the removals
      {{u"d/"}, u"d./", u"d(1)/", kNameSeparators | kNameEdited},
      {{u"x/.cfg"}, u"x/.cfg ", u"x/.cfg(1)", kNameSeparators | kNameEdited},
      {{u"a_b"}, u"a:b", u"a_b(1)", kNameReplaced | kNameEdited},
      {{u"f.txt"}, u"g.txt.", u"g.txt", kNameEdited},
  };
  for (const ListCase& c : cases) {
    NameList list = list_of(c.list);
    std::u16string name(c.in);
    EXPECT_EQ(sanitize_name(name, &list), c.flags) << narrow(c.in);
    EXPECT_EQ(name, native(c.out)) << narrow(c.in);
  }
}

TEST(SanitizeName, GivesUpAfterNineOrWhenTooLong) {
  NameList list = list_of({u"f.txt", u"f(1).txt", u"f(2).txt", u"f(3).txt", u"f(4).txt",
                           u"f(5).txt", u"f(6).txt", u"f(7).txt", u"f(8).txt", u"f(9).txt"});
  std::u16string name = u"f.txt.";
  EXPECT_EQ(sanitize_name(name, &list), kNameInvalid);

  std::u16string long_name(1025, u'a');
  EXPECT_EQ(sanitize_name(long_name, nullptr), kNameInvalid);
  std::u16string just_fits(1024, u'a');
  EXPECT_EQ(sanitize_name(just_fits, nullptr), 0);
  // No room left for "(n)".
  NameList taken = list_of({std::u16string(1021, u'b')});
  std::u16string repaired = std::u16string(1021, u'b') + u".";
  EXPECT_EQ(sanitize_name(repaired, &taken), kNameInvalid);
}

TEST(IsReservedName, LookAheadStaysInsideTheName) {
  EXPECT_EQ(is_reserved_name(u"CON"), 1);
  EXPECT_EQ(is_reserved_name(u"con.txt"), 1);
  EXPECT_EQ(is_reserved_name(u"COM1.log"), 1);
  EXPECT_EQ(is_reserved_name(native(u"Prn/x")), 1);
  EXPECT_EQ(is_reserved_name(u"clock$"), 1);
  EXPECT_EQ(is_reserved_name(u"CO"), 0);
  EXPECT_EQ(is_reserved_name(u"COM"), 0);
  EXPECT_EQ(is_reserved_name(u"CLOCK"), 0);
  EXPECT_EQ(is_reserved_name(u"COM0"), 0);
  EXPECT_EQ(is_reserved_name(u"AUXX"), 0);
}

}  // namespace
