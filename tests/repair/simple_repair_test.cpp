// Mending files whose content is intact, the scratch file of a repair and
// the work files left at its end.
#include "repair/simple_repair.h"

#include <filesystem>

#include "common/test_support.h"
#include "repair/delete_work_files.h"
#include "repair/par_handles.h"
#include "repair/recovery_scratch.h"
#include "repair_folder.h"
#include "set/recovery_set.h"

namespace {

// Converts UTF-16 text to the UTF-8 that the captured console holds, so expected report lines can
// be built from native names.
std::string utf8(std::u16string_view text) {
  std::string out;
  platform::utf16_to_utf8(text, out);
  return out;
}

// Describes one file or folder for make_set; a non-empty found gives the name it lies under now
// and becomes the entry's found_name.
struct entry {
  std::u16string name;        // '/' between parts, a trailing '/' for a folder
  int64_t size;
  file_state state;
  std::u16string found;       // found_name, or empty
};

class SimpleRepair : public RepairFolder {
 protected:
  void SetUp() override {
    RepairFolder::SetUp();
    set_console_code_page(platform::kCodePageUtf8);
    // at(u"x") is the folder's path, a separator and "x"; dropping the "x" leaves a base directory
    // that ends in the separator, so relative names can be appended to it.
    run.base_dir = at(u"x");
    run.base_dir.pop_back();
    set.run = &run;
  }
  void TearDown() override { RepairFolder::TearDown(); }
  // Turns '/' into backslashes on Windows, so stored names and expected report lines match the
  // platform's own paths.
  static std::u16string native(std::u16string name) {
    if (platform::kWindows) to_backslashes(name);
    return name;
  }
  // Replaces the whole set, so set.run has to be linked to run again; each name goes into the one
  // shared names buffer.
  void make_set(const std::vector<entry>& entries) {
    set = recovery_set{};
    set.run = &run;
    ASSERT_TRUE(set.files.allocate(entries.size()));
    ASSERT_TRUE(set.work_names.allocate(entries.size()));
    for (size_t f = 0; f < entries.size(); ++f) {
      file_entry& file = set.files[f];
      file.size = entries[f].size;
      file.state = entries[f].state;
      // A name is stored as the offset where its path starts in set.names, taken before
      // add_file_path appends it.
      file.name = set.names.length;
      ASSERT_EQ(add_file_path(set.names, native(entries[f].name)), 0);
      if (!entries[f].found.empty()) {
        file.found_name = set.names.length;
        ASSERT_EQ(add_file_path(set.names, native(entries[f].found)), 0);
      }
    }
  }
  run_context run;
  recovery_set set;
  ConsoleCapture console;
};

TEST_F(SimpleRepair, MendsWhatNeedsNoRebuilding) {
  write_file(u"appended", "0123extra");
  write_file(u"renamed copy", "data");
  ASSERT_TRUE(platform::make_directory(at(u"elsewhere")));
  ASSERT_TRUE(platform::make_directory(at(u"elsewhere/moved folder")));
  write_file(u"was empty", "now full");
  write_file(u"folder in the way", "a file");
  make_set({
      {u"appended", 4, file_state::appended, {}},
      {u"damaged", 10, file_state::damaged, {}},
      {u"misnamed", 4, file_state::moved, u"renamed copy"},
      {u"missing", 10, file_state::missing, {}},
      {u"new/sub/empty", 0, file_state::missing, {}},
      {u"was empty", 0, file_state::appended, {}},
      {u"moved folder/", 0, file_state::folder_moved, u"elsewhere/moved folder/"},
      {u"made/folder/", 0, file_state::folder_missing, {}},
      {u"folder in the way/", 0, file_state::folder_missing, {}},
      {u"gone", 4, file_state::moved, u"not there"},
      {u"complete", 4, file_state::complete, {}},
  });
  // Starting at 99 shows that simple_repair sets the count instead of adding to it.
  uint32_t count = 99;
  EXPECT_EQ(simple_repair(set, count), run_status::ok);
  EXPECT_EQ(count, 2u);
  // Damaged, missing and complete files get no line: they need rebuilding or nothing. "gone" fails
  // because the file it was found under does not exist.
  EXPECT_EQ(console.text(),
            " Restored : \"appended\"\n"
            " Restored : \"misnamed\"\n"
            " Restored : \"" + utf8(native(u"new/sub/empty")) + "\"\n"
            " Restored : \"was empty\"\n"
            " Restored : \"" + utf8(native(u"moved folder/")) + "\"\n"
            " Restored : \"" + utf8(native(u"made/folder/")) + "\"\n"
            " Restored : \"" + utf8(native(u"folder in the way/")) + "\"\n"
            " Failed   : \"gone\"\n");
  EXPECT_EQ(read_file(u"appended"), "0123");
  EXPECT_EQ(read_file(u"misnamed"), "data");
  EXPECT_FALSE(present(u"renamed copy"));
  EXPECT_EQ(read_file(u"new/sub/empty"), "");
  EXPECT_EQ(read_file(u"was empty"), "");
  EXPECT_TRUE(is_folder(u"moved folder"));
  EXPECT_FALSE(present(u"elsewhere/moved folder"));
  EXPECT_TRUE(is_folder(u"made/folder"));
  EXPECT_TRUE(is_folder(u"folder in the way"));
  using enum file_state;
  // A missing empty file ends complete, each folder ends folder_present, and "gone" stays moved
  // after its failure.
  const file_state states[] = {complete,       damaged,        complete, missing,
                               complete,       complete,       folder_present,
                               folder_present, folder_present, moved,    complete};
  for (size_t f = 0; f < set.files.size(); ++f) EXPECT_EQ(set.files[f].state, states[f]) << f;
}

// With KeepOld::backup, the cut-off tail and the file in the way of a folder are both kept under
// the name with ".1".
TEST_F(SimpleRepair, WhatMakesWayIsKeptWithABackup) {
  write_file(u"appended", "0123extra");
  write_file(u"folder", "a file");
  make_set({{u"appended", 4, file_state::appended, {}},
            {u"folder/", 0, file_state::folder_missing, {}}});
  run.keep_old = KeepOld::backup;
  uint32_t count = 0;
  simple_repair(set, count);
  EXPECT_EQ(read_file(u"appended"), "0123");
  EXPECT_EQ(read_file(u"appended.1"), "0123extra");
  EXPECT_TRUE(is_folder(u"folder"));
  EXPECT_EQ(read_file(u"folder.1"), "a file");
}

#ifndef _WIN32
// A missing empty file whose name is a link leading nowhere is made as a real file in its place;
// nothing appears at the link's target.
TEST_F(SimpleRepair, AnEmptyFileIsNeverCreatedThroughALink) {
  TempDir outside;
  std::filesystem::create_symlink(outside.path() / "target", root_ / "empty");
  make_set({{u"empty", 0, file_state::missing, {}}});
  uint32_t count = 0;
  simple_repair(set, count);
  EXPECT_EQ(console.text(), " Restored : \"empty\"\n");
  EXPECT_FALSE(std::filesystem::is_symlink(root_ / "empty"));
  EXPECT_EQ(read_file(u"empty"), "");
  EXPECT_FALSE(std::filesystem::exists(outside.path() / "target"));
}
#endif

// The work files the run made go, whatever state their files are in, and
// nothing else does.
TEST_F(SimpleRepair, TheWorkFilesOfTheRunAreDeleted) {
  for (const char16_t* name : {u"missing_par.tmp", u"missing_par.1-2-3.tmp", u"damaged_par.made", u"repaired_par.made"})
    write_file(name, "work");
  make_set({{u"missing", 5, file_state::missing, {}},
            {u"damaged", 5, file_state::damaged, {}},
            {u"repaired", 5, file_state::complete, {}}});
  // Only these two names are recorded, so the two "missing" work-like files must survive:
  // delete_work_files removes what work_names holds and clears each entry.
  set.work_names[1] = at(u"damaged_par.made");
  set.work_names[2] = at(u"repaired_par.made");
  delete_work_files(set);
  EXPECT_EQ(names(), (std::set<std::u16string>{u"missing_par.tmp", u"missing_par.1-2-3.tmp"}));
  for (const std::u16string& name : set.work_names.span()) EXPECT_EQ(name, u"");
}

// open gives a set of two PAR files with the given slice size; the handle array then has one entry
// more than par_count, and the last is the scratch.
class RecoveryScratch : public SimpleRepair {
 protected:
  // A set of two PAR files with slices of the given size, recovery file
  // named set.vol03+04.pa3.
  run_status open(uint32_t slice_size) {
    run.recovery_path = at(u"set.vol03+04.pa3");
    set.par.par_count = 2;
    set.parameters.slice_size = slice_size;
    return open_par_handles(set, handles);
  }
  par_handles handles;
};

TEST_F(RecoveryScratch, Names) {
  struct Case {
    std::u16string recovery, base, scratch;
  };
  // Building the paths from the platform's separator keeps the cases valid on every platform.
  const std::u16string s(1, platform::kSeparator);
  // In the last case the base has 1002 characters, which leaves 13 of the 1015 for the name: "x"
  // and 12 'n'. The ".pa3" is cut away with the rest, and "_rcv" follows.
  const Case cases[] = {
      {s + u"sets" + s + u"set.vol03+04.pa3", s + u"data" + s, s + u"data" + s + u"set.vol03+04_rcv"},
      {s + u"ab.pa3", s, s + u"ab_rcv"},
      // A dot before position 2 starts no extension.
      {s + u"a.b", s, s + u"a.b_rcv"},
      {s + u"name", s, s + u"name_rcv"},
      // Cut to fit 1015 characters with the base directory, then its extension goes.
      {s + u"x" + std::u16string(20, u'n') + u".pa3", s + std::u16string(1000, u'd') + s,
       s + std::u16string(1000, u'd') + s + u"x" + std::u16string(12, u'n') + u"_rcv"},
  };
  for (const Case& c : cases) {
    run.recovery_path = c.recovery;
    run.base_dir = c.base;
    std::u16string name;
    recovery_scratch_stem(run, name);
    EXPECT_EQ(name, c.scratch);
  }
}

TEST_F(RecoveryScratch, IsATemporaryFileInTheLastEntry) {
  ASSERT_EQ(open(4096), run_status::ok);
  // Entries 0 and 1 stay closed here: open_par_handles opens only the scratch in this set.
  ASSERT_EQ(handles.files.size(), 3u);
  EXPECT_FALSE(handles.files[0].is_open());
  EXPECT_FALSE(handles.files[1].is_open());
  ASSERT_TRUE(handles.scratch().is_open());
  ASSERT_TRUE(handles.scratch().write("x", 1));
  // The scratch holds a byte, so drop_empty_scratch keeps it open.
  drop_empty_scratch(handles);
  EXPECT_TRUE(handles.scratch().is_open());
  handles.files.reset();
  // Closing the handles leaves no file in the folder, because the scratch is temporary.
  EXPECT_TRUE(names().empty());
}

TEST_F(RecoveryScratch, EmptyIsDroppedAndBigSlicesHaveNone) {
  ASSERT_EQ(open(4096), run_status::ok);
  drop_empty_scratch(handles);
  EXPECT_FALSE(handles.scratch().is_open());
  EXPECT_TRUE(names().empty());
  // Calling open again on the same handles opens a scratch for slices of 0x300000 - 30 bytes but
  // none for slices of 0x300000 - 28 bytes.
  ASSERT_EQ(open(0x300000 - 30), run_status::ok);
  EXPECT_TRUE(handles.scratch().is_open());
  ASSERT_EQ(open(0x300000 - 28), run_status::ok);
  EXPECT_FALSE(handles.scratch().is_open());
}

// What holds the name scratch files once had, a user's file or a link, is
// left as it is and is in no run's way.
TEST_F(RecoveryScratch, TheOldNameIsLeftAlone) {
  write_file(u"set.vol03+04_rcv.tmp", "the user's");
  EXPECT_EQ(open(4096), run_status::ok);
  EXPECT_TRUE(handles.scratch().is_open());
  handles.files.reset();
  EXPECT_EQ(read_file(u"set.vol03+04_rcv.tmp"), "the user's");
  EXPECT_EQ(names(), std::set<std::u16string>{u"set.vol03+04_rcv.tmp"});
#ifndef _WIN32
  TempDir outside;
  std::filesystem::remove(root_ / "set.vol03+04_rcv.tmp");
  // A link under the old name is not followed: its target is never created and the link stays a
  // link.
  std::filesystem::create_symlink(outside.path() / "target", root_ / "set.vol03+04_rcv.tmp");
  EXPECT_EQ(open(4096), run_status::ok);
  handles.files.reset();
  EXPECT_FALSE(std::filesystem::exists(outside.path() / "target"));
  EXPECT_TRUE(std::filesystem::is_symlink(root_ / "set.vol03+04_rcv.tmp"));
#endif
}

}  // namespace
