// Profile files: the program's own text form, the file on disk, and (under
// Windows) files written by one side read by the other.
#include "platform/profile.h"

#include <filesystem>

#include "temp_folder.h"

using platform::ProfileFile;
using platform::ProfileText;

namespace {

// Returns a marker for a missing key, so an absent key and an empty value compare differently.
std::u16string value_of(const ProfileText& text, std::u16string_view section,
                        std::u16string_view key) {
  const std::u16string* value = text.find(section, key);
  return value == nullptr ? u"<absent>" : *value;
}

TEST(ProfileText, WritesSectionsAndKeysWithCrLf) {
  ProfileText text;
  text.set(u"Set", u"Creator", u"trelka");
  text.set(u"PAR", u"1A00000002", u"26");
  text.set(u"Set", u"Checksum", u"140");
  // Sections come out in order of first use and keys in order of insertion within their section.
  // Each line ends with CR LF, and there are no blank lines.
  EXPECT_EQ(text.bytes(), "[Set]\r\nCreator=trelka\r\nChecksum=140\r\n[PAR]\r\n1A00000002=26\r\n");
  text.set(u"set", u"CHECKSUM", u"7");  // names ignore case, the first spelling stays
  // Removal ignores case too, and removing from a missing section changes nothing.
  text.remove(u"Set", u"creator");
  text.remove(u"Nowhere", u"x");
  EXPECT_EQ(text.bytes(), "[Set]\r\nChecksum=7\r\n[PAR]\r\n1A00000002=26\r\n");
}

TEST(ProfileText, ReadsWhatWindowsAndEditorsWrite) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  static const char kUtf16[] = "\xFF\xFE[\0S\0e\0t\0]\0\r\0\n\0K\0=\0\xE9\0v\0\r\0\n\0";
  // sizeof minus one drops only the literal's closing NUL. Building from the array with a length
  // keeps the embedded zero bytes, where a plain C-string constructor would stop.
  const std::string utf16(kUtf16, sizeof kUtf16 - 1);
  // Each form must yield the same value for key k in section Set. Blanks around brackets, names
  // and values are dropped, and lines starting with ';' are skipped. A bare CR ends a line, and a
  // byte-order mark picks the encoding. When a section name repeats, only its first occurrence is
  // read.
  const Case cases[] = {
      {"CR LF", "[Set]\r\nK=\xC3\xA9v\r\n"},
      {"LF and blanks", "  [ Set ]  \n ; a comment\n K =  \xC3\xA9v \n"},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF[SET]\rk=\xC3\xA9v"},
      {"UTF-16", utf16},
      {"first of two", "[Set]\r\nK=\xC3\xA9v\r\n[Other]\r\nK=2\r\n[set]\r\nK=3\r\n"},
  };
  for (const Case& c : cases) {
    ProfileText text;
    text.parse(c.bytes);
    EXPECT_EQ(value_of(text, u"Set", u"k"), u"\u00E9v") << c.what;
  }
  ProfileText text;
  text.parse("[Set]\r\nNoValue\r\nK=1\r\nK=2\r\n");
  // A line without '=' reads as a key with an empty value.
  EXPECT_EQ(value_of(text, u"Set", u"NoValue"), u"");
  text.remove(u"Set", u"K");  // the second K is found once the first is gone
  EXPECT_EQ(value_of(text, u"Set", u"K"), u"2");
  EXPECT_EQ(value_of(text, u"Set", u"Missing"), u"<absent>");
}

using ProfileFileTest = TempFolder;

TEST_F(ProfileFileTest, KeepsValuesAcrossOpens) {
  const std::u16string file = path(u"3_00000001.ini");
  {
    ProfileFile profile;
    ASSERT_TRUE(profile.open(file));  // missing: empty
    // The third argument caps the returned length; a missing key reads as an empty string and as
    // the number 0.
    EXPECT_EQ(profile.get(u"Set", u"Checksum", 100), u"");
    EXPECT_EQ(profile.get_number(u"Set", u"Checksum"), 0u);
    ASSERT_TRUE(profile.set(u"Set", u"Checksum", u"4096"));
    ASSERT_TRUE(profile.set(u"Set", u"Comment", u"006100620063"));
    ASSERT_TRUE(profile.set(u"State", u"0", u"12"));
    // Removing a key that was set and removing one never set both succeed.
    ASSERT_TRUE(profile.remove(u"State", u"0"));
    ASSERT_TRUE(profile.remove(u"State", u"never there"));
    ASSERT_TRUE(profile.save());
  }
  ProfileFile profile;
  ASSERT_TRUE(profile.open(file));
  // Section and key names match regardless of case after the reopen.
  EXPECT_EQ(profile.get_number(u"set", u"checksum"), 4096u);
  EXPECT_EQ(profile.get(u"Set", u"Comment", 1023), u"006100620063");
  // A cap of 5 cuts the twelve-character value to its first five characters.
  EXPECT_EQ(profile.get(u"Set", u"Comment", 5), u"00610");
  // The key removed before saving is gone from the file.
  EXPECT_EQ(profile.get(u"State", u"0", 10), u"");
  ASSERT_TRUE(profile.remove_file());
  EXPECT_FALSE(exists(u"3_00000001.ini"));
  ASSERT_TRUE(profile.remove_file());  // already gone
  // An empty profile is still written, so that a file exists to check.
  ASSERT_TRUE(profile.save());
  EXPECT_TRUE(exists(u"3_00000001.ini"));
}

TEST_F(ProfileFileTest, NumbersReadAsGetPrivateProfileIntReadsThem) {
  // Numbers are read from their leading digits: surrounding blanks are skipped and "12abc" stops
  // at the letter. Text without digits and an empty value both give 0. The largest 32-bit value
  // still reads whole.
  const std::pair<const char*, uint32_t> cases[] = {
      {"26", 26}, {" 42 ", 42}, {"12abc", 12}, {"abc", 0}, {"", 0}, {"4294967295", 4294967295u},
  };
  for (const auto& [value, number] : cases) {
    // Each case rewrites the same file and opens a fresh profile, so nothing read earlier carries
    // over.
    write_file(u"n.ini", std::string("[S]\r\nK=") + value + "\r\n");
    ProfileFile profile;
    ASSERT_TRUE(profile.open(path(u"n.ini")));
    EXPECT_EQ(profile.get_number(u"S", u"K"), number) << value;
  }
}

#ifndef _WIN32
TEST_F(ProfileFileTest, SavesWholeFilesAndReplacesLinks) {
  write_file(u"victim", "[Set]\r\nChecksum=1\r\n");
  std::filesystem::create_symlink(std::filesystem::path(path(u"victim")),
                                  std::filesystem::path(path(u"p.ini")));
  ProfileFile profile;
  // p.ini is a link to victim when the profile is opened.
  ASSERT_TRUE(profile.open(path(u"p.ini")));
  ASSERT_TRUE(profile.set(u"Set", u"Checksum", u"26"));
  ASSERT_TRUE(profile.save());
  // Saving puts a new whole file in place of the link instead of writing through it. victim keeps
  // its old text, p.ini becomes a regular file with the new value, and no p.ini.tmp is left.
  EXPECT_EQ(read_file(u"victim"), "[Set]\r\nChecksum=1\r\n");
  EXPECT_EQ(read_file(u"p.ini"), "[Set]\r\nChecksum=26\r\n");
  EXPECT_FALSE(std::filesystem::is_symlink(std::filesystem::path(path(u"p.ini"))));
  EXPECT_FALSE(exists(u"p.ini.tmp"));
}
#endif

#ifdef _WIN32
// The profile API reads the program's own writing, and the program's reader
// what the API wrote.
TEST_F(ProfileFileTest, OwnTextAndTheApiReadEachOther) {
  ProfileText own;
  own.set(u"Set", u"Creator", u"trelka 1.2");
  own.set(u"PAR", u"0000000100000002", u"26");
  write_file(u"own.ini", own.bytes());
  ProfileFile api;
  ASSERT_TRUE(api.open(path(u"own.ini")));
  // Names are looked up in a different case from the one written, so matching must ignore case on
  // this side as well.
  EXPECT_EQ(api.get(u"SET", u"creator", 127), u"trelka 1.2");
  EXPECT_EQ(api.get_number(u"par", u"0000000100000002"), 26u);

  // Reopening the same ProfileFile object on another path switches it to that file.
  ASSERT_TRUE(api.open(path(u"api.ini")));
  ASSERT_TRUE(api.set(u"Set", u"Checksum", u"4096"));
  ASSERT_TRUE(api.set(u"State", u"0", u"30"));
  ASSERT_TRUE(api.save());
  ProfileText read;
  // What ProfileFile saved must parse with the program's own reader, again with names in a
  // different case.
  read.parse(read_file(u"api.ini"));
  EXPECT_EQ(value_of(read, u"set", u"checksum"), u"4096");
  EXPECT_EQ(value_of(read, u"State", u"0"), u"30");
}
#endif

}  // namespace
