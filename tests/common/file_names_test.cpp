/*
 * Checks file name repair: sanitize_name rewrites a name in place and returns flags,
 * kNameSeparators when the input holds separators, kNameReplaced when forbidden characters became
 * '_', kNameEdited for any other change, and kNameInvalid when no usable name results. Windows
 * also repairs trailing dots and spaces and reserved device names. Both systems drop control
 * characters and the '.', '..' and empty parts that would leave or name the base directory. With a
 * NameList, a repaired name that is already listed gets (1) to (9) added. is_reserved_name
 * recognises device names only as whole name parts.
 */
#include "common/file_names.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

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
  // Every non-ASCII character shows as '?', which is enough to tell in a failure message which
  // input failed.
  for (char16_t c : text) out += c < 128 ? char(c) : '?';
  return out;
}

NameList list_of(std::initializer_list<std::u16string_view> names) {
  NameList list;
  for (std::u16string_view name : names) EXPECT_EQ(add_file_path(list, native(name)), 0);
  return list;
}

// The same name on both systems: what Windows makes of it and what Linux,
// which only keeps names inside the base directory.
struct Case {
  std::u16string_view in;
  std::u16string_view windows;
  int windows_flags;
  std::u16string_view linux;
  int linux_flags;
};

TEST(SanitizeName, WithoutList) {
  constexpr int kSep = kNameSeparators, kRep = kNameReplaced, kEd = kNameEdited;
  // kSep is set whenever the input held a separator, even when none is left, as with ../; kEd
  // covers removed dots, spaces, control characters and path parts, and the '_' put in front of a
  // device name.
  const Case cases[] = {
      {u"ok.txt", u"ok.txt", 0, u"ok.txt", 0},
      {u"a:b?.txt", u"a_b_.txt", kRep, u"a:b?.txt", 0},
      {u"a<b>c|d\"e*f", u"a_b_c_d_e_f", kRep, u"a<b>c|d\"e*f", 0},
      {u"a\\b", u"a_b", kRep, u"a\\b", 0},                // never a separator here
      {u"Screenshot 12:00:00.png", u"Screenshot 12_00_00.png", kRep,
       u"Screenshot 12:00:00.png", 0},
      {u"dir./x ", u"dir/x", kSep | kEd, u"dir./x ", kSep},
      {u"a. ./b", u"a/b", kSep | kEd, u"a. ./b", kSep},
      {u"/a//b", u"a/b", kSep | kEd, u"a/b", kSep | kEd},
      {u"sub/f", u"sub/f", kSep, u"sub/f", kSep},
      {u"x/", u"x/", kSep, u"x/", kSep},                     // a folder entry keeps its separator
      {u"a\x01" u"b\x1f", u"ab", kEd, u"ab", kEd},
      {u"name. . ", u"name", kEd, u"name. . ", 0},
      {u"trailing ", u"trailing", kEd, u"trailing ", 0},
      {u"con.txt", u"_con.txt", kEd, u"con.txt", 0},
      {u"aux.c", u"_aux.c", kEd, u"aux.c", 0},
      {u"CLOCK$", u"_CLOCK$", kEd, u"CLOCK$", 0},
      {u"nul.tar.gz", u"_nul.tar.gz", kEd, u"nul.tar.gz", 0},
      {u"aux/", u"_aux/", kSep | kEd, u"aux/", kSep},
      {u"a/com1/lpt9.x", u"a/_com1/_lpt9.x", kSep | kEd, u"a/com1/lpt9.x", kSep},
      {u"COM0", u"COM0", 0, u"COM0", 0},
      {u"COM10", u"COM10", 0, u"COM10", 0},
      {u"CONSOLE", u"CONSOLE", 0, u"CONSOLE", 0},
      {u"xcon", u"xcon", 0, u"xcon", 0},
      // Names that would leave the base directory or name it, on both.
      {u"../../etc/passwd", u"etc/passwd", kSep | kEd, u"etc/passwd", kSep | kEd},
      {u"a/../../b", u"a/b", kSep | kEd, u"a/b", kSep | kEd},
      {u"./x/./y", u"x/y", kSep | kEd, u"x/y", kSep | kEd},
      {u"..", u"", kEd, u"", kEd},
      {u"../", u"", kSep | kEd, u"", kSep | kEd},
      {u"//", u"", kSep | kEd, u"", kSep | kEd},
      {u"sub/../", u"sub/", kSep | kEd, u"sub/", kSep | kEd},
      {u"..\x01/x", u"x", kSep | kEd, u"x", kSep | kEd},
      {u"...", u"", kEd, u"...", 0},                          // an ordinary Linux name
  };
  for (const Case& c : cases) {
    std::u16string name(c.in);
    // Each system checks the flags and the rewritten name against its own column only.
    const std::u16string_view out = platform::kWindows ? c.windows : c.linux;
    EXPECT_EQ(sanitize_name(name, nullptr), platform::kWindows ? c.windows_flags : c.linux_flags)
        << narrow(c.in);
    EXPECT_EQ(name, native(out)) << narrow(c.in);
  }
}

TEST(SanitizeName, RepairedNamesBecomeUniqueInList) {
  struct ListCase {
    std::initializer_list<std::u16string_view> list;
    std::u16string_view in, out;
    int flags;
  };
  // Written with what Windows repairs; Linux repairs only the shared cases.
  const ListCase windows_cases[] = {
      {{u"f.txt"}, u"f.txt.", u"f(1).txt", kNameEdited},
      {{u"f.txt", u"f(1).txt"}, u"f.txt ", u"f(2).txt", kNameEdited},
      {{}, u" ", u"(1)", kNameEdited},       // empty through the removals
      {{u"d/"}, u"d./", u"d(1)/", kNameSeparators | kNameEdited},
      {{u"x/.cfg"}, u"x/.cfg ", u"x/.cfg(1)", kNameSeparators | kNameEdited},
      {{u"a_b"}, u"a:b", u"a_b(1)", kNameReplaced | kNameEdited},
      {{u"f.txt"}, u"g.txt.", u"g.txt", kNameEdited},
  };
  // The number goes before the extension, as in f(1).txt; a leading dot is not an extension, so
  // .cfg(1); a name emptied by repair becomes (1); and a listed name that needed no repair is kept
  // as it is.
  const ListCase shared_cases[] = {
      {{u"f.txt"}, u"f.txt", u"f.txt", 0},   // only a repaired name is made unique
      {{u"f.txt"}, u"./f.txt", u"f(1).txt", kNameSeparators | kNameEdited},
      {{u"f.txt", u"f(1).txt"}, u"//f.txt", u"f(2).txt", kNameSeparators | kNameEdited},
      {{}, u"..", u"(1)", kNameEdited},      // empty through the removals
      {{u"d/"}, u"./d/", u"d(1)/", kNameSeparators | kNameEdited},
  };
  std::vector<ListCase> cases(std::begin(shared_cases), std::end(shared_cases));
  // The Windows cases depend on repairs that only Windows makes; Linux would keep the trailing
  // dot, the space or the colon.
  if constexpr (platform::kWindows)
    cases.insert(cases.end(), std::begin(windows_cases), std::end(windows_cases));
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
  std::u16string name = u"./f.txt";
  // f(1) to f(9) are all taken, so the repaired name has no free number left and is invalid.
  EXPECT_EQ(sanitize_name(name, &list), kNameInvalid);

  // 1024 characters is the longest name accepted, so 1025 is invalid.
  std::u16string long_name(1025, u'a');
  EXPECT_EQ(sanitize_name(long_name, nullptr), kNameInvalid);
  std::u16string just_fits(1024, u'a');
  EXPECT_EQ(sanitize_name(just_fits, nullptr), 0);
  // No room left for "(n)".
  NameList taken = list_of({std::u16string(1021, u'b')});
  std::u16string repaired = u"./" + std::u16string(1021, u'b');
  EXPECT_EQ(sanitize_name(repaired, &taken), kNameInvalid);
}

TEST(IsReservedName, LookAheadStaysInsideTheName) {
  EXPECT_EQ(is_reserved_name(u"CON"), 1);
  EXPECT_EQ(is_reserved_name(u"con.txt"), 1);
  EXPECT_EQ(is_reserved_name(u"COM1.log"), 1);
  EXPECT_EQ(is_reserved_name(native(u"Prn/x")), 1);
  EXPECT_EQ(is_reserved_name(u"clock$"), 1);
  // These are prefixes or near misses of reserved names; the check must stop at the end of the
  // name and not read past it, and COM0 and AUXX are not reserved.
  EXPECT_EQ(is_reserved_name(u"CO"), 0);
  EXPECT_EQ(is_reserved_name(u"COM"), 0);
  EXPECT_EQ(is_reserved_name(u"CLOCK"), 0);
  EXPECT_EQ(is_reserved_name(u"COM0"), 0);
  EXPECT_EQ(is_reserved_name(u"AUXX"), 0);
}

}  // namespace
