// What one run stores comes back in the next, for unchanged files only.
#include <cstring>

#include "cache_test_support.h"
#include "common/test_support.h"
#include "common/text.h"

namespace {

using cache_exercise::Workspace;

TEST(CacheRoundTrip, SecondRunReplaysWhatTheFirstFound) {
  Workspace ws;
  int opened = -1;
  const cache_exercise::run_result first = ws.whole_run(false, &opened);
  EXPECT_EQ(opened, 0);
  expect_all_new(first);
  ConsoleCapture console;
  const cache_exercise::run_result second = ws.whole_run(false, &opened);
  EXPECT_EQ(opened, 1);
  expect_all_cached(second);
  expect_same_tables(first, second);
  EXPECT_EQ(second.searches, (std::vector<int>{1002, 1002}));
  EXPECT_EQ(second.misnomer_name, cache_exercise::join(u"", u"moved/b.bin"));
  EXPECT_EQ(second.checksums, 0);
  // The set's texts come back as reading the packets prints them.
  EXPECT_EQ(console.text(), "Creator : trelka test\nComment : a comment\n");
}

TEST(CacheRoundTrip, TheSetDescriptionComesBackWhole) {
  Workspace ws;
  ws.whole_run(false);
  recovery_set expected;
  ws.make_set(expected);
  verification_cache cache;
  recovery_set set;
  std::u16string comment;
  ASSERT_TRUE(ws.load_stored(cache, set, comment));
  EXPECT_EQ(comment, u"a comment");
  for (size_t i = 0; i < expected.files.size(); ++i) {
    const file_entry& a = expected.files[i];
    const file_entry& b = set.files[i];
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.head_crc, b.head_crc);
    EXPECT_EQ(std::memcmp(a.md5, b.md5, sizeof a.md5), 0);
    EXPECT_EQ(name_at(expected.names, a.name), name_at(set.names, b.name));
  }
  ws.lay_out(set);
  ASSERT_EQ(cache_load_checksums(cache, set), 0);
  for (size_t i = 0; i < expected.slices.size(); ++i)
    EXPECT_EQ(expected.slices[i].checksum, set.slices[i].checksum) << "slice " << i;
  for (const file_entry& file : set.files.span()) EXPECT_EQ(file.checksums, packet_read::intact);
  cache_close(cache);
}

// Touching a file (same content, new last-write time) or replacing it has
// only that file examined again.
TEST(CacheRoundTrip, ChangedFilesAreExaminedAgain) {
  struct Case {
    const char16_t* file;
    bool replace;  // a new file with the same content instead of a new time
  };
  // (A new file in the base folder itself would also change the base folder's
  // creation time as wine reports it, and with it the key of the misnomer.)
  for (const Case c :
       {Case{u"a.txt", false}, Case{u"sub/b.bin", true}, Case{u"d.dat", false},
        Case{u"extra.bin", false}, Case{u"moved/b.bin", false}, Case{u"set.vol00+02.pa3", false}}) {
    SCOPED_TRACE(std::string(c.file, c.file + std::char_traits<char16_t>::length(c.file)));
    Workspace ws;
    const cache_exercise::run_result first = ws.whole_run(false);
    if (c.replace) {
      const std::string bytes = file_bytes(ws.path(c.file));
      ASSERT_TRUE(platform::delete_file(ws.path(c.file)));
      put_file(ws.path(c.file), bytes);
    }
    ws.settle(c.file);
    int opened = -1;
    const cache_exercise::run_result second = ws.whole_run(false, &opened);
    ASSERT_EQ(opened, 1);
    const std::u16string_view name = c.file;
    EXPECT_EQ(second.par_lookups, (std::vector<int>{1, name == u"set.vol00+02.pa3" ? 0 : 1}));
    EXPECT_EQ(second.states,
              (std::vector<int>{name == u"a.txt" ? 0 : 100, name == u"sub/b.bin" ? 16 : 116,
                                name == u"d.dat" ? 2 : 102}));
    EXPECT_EQ(second.searches,
              (std::vector<int>{name == u"d.dat" ? 2 : 1002, name == u"extra.bin" ? 2 : 1002}));
    EXPECT_EQ(second.misnomer, name == u"moved/b.bin" ? 0 : 1);
    expect_same_tables(first, second);
  }
}

// A file written in the current second could change again within it
// unnoticed: its result is not kept.
TEST(CacheRoundTrip, FilesWrittenThisSecondAreNotKept) {
  Workspace ws;
  ws.write(u"a.txt", ws.inputs()[0].bytes);
  ws.whole_run(false);
  const cache_exercise::run_result second = ws.whole_run(false);
  EXPECT_EQ(second.states, (std::vector<int>{0, 116, 102}));
}

TEST(CacheRoundTrip, ACommentLongerThan255CharactersComesBackCut) {
  Workspace ws;
  std::u16string comment;
  for (int i = 0; i < 300; ++i) comment += char16_t(u'a' + i % 26);
  comment[3] = u'\u00E9';
  {
    verification_cache cache;
    recovery_set set;
    ws.make_set(set);
    ASSERT_EQ(cache_open(cache, set), 0);
    cache_store_set_text(cache, "", comment);
    cache_store_files(cache, set);
    ws.run(cache, set, false);
    cache_close(cache);
  }
  verification_cache cache;
  recovery_set set;
  std::u16string loaded;
  ConsoleCapture console;
  ASSERT_TRUE(ws.load_stored(cache, set, loaded));
  EXPECT_EQ(loaded, comment.substr(0, 255));
  std::string shown;
  ASSERT_EQ(to_utf8(comment.substr(0, 255), shown), 0);
  EXPECT_EQ(console.text(), "Comment : " + shown + "\n");
  cache_close(cache);
}

}  // namespace
