// Repair's work files: new files of the run's own beside the input file.
#include "repair/work_file.h"

#include <filesystem>

#include "common/test_support.h"
#include "repair_folder.h"

namespace {

class WorkFile : public RepairFolder {
 protected:
  // The run's base directory: the test folder, in the form at() gives.
  std::u16string base_dir() const {
    std::u16string base = at(u"f");
    base.resize(file_name_part(base));
    return base;
  }
  // What the file that made names holds.
  std::string read_made(const std::u16string& made) const {
    return read_file(made.substr(base_dir().size()));
  }
};

// Every work file is new, under a name of its own: nothing that was there
// is opened, cut or replaced, be it a file or a link.
TEST_F(WorkFile, ANewFileOfItsOwnWithItsFoldersAndSize) {
  ASSERT_TRUE(platform::make_directory(at(u"x")));
  ASSERT_TRUE(platform::make_directory(at(u"x/y")));
  write_file(u"x/y/f_par.tmp", "the user's");
  std::u16string first, second;
  platform::File file = create_work_file(base_dir(), at(u"x/y/f"), 5000, first, {});
  ASSERT_TRUE(file.is_open());
  file = create_work_file(base_dir(), at(u"x/y/f"), 2, second, {});
  ASSERT_TRUE(file.is_open());
  file.close();
  EXPECT_NE(first, second);
  for (const std::u16string* made : {&first, &second}) {
    const std::u16string stem = at(u"x/y/f_par.");
    EXPECT_TRUE(made->starts_with(stem) && made->ends_with(u".tmp"));
  }
  EXPECT_EQ(read_made(first), std::string(5000, '\0'));
  EXPECT_EQ(read_made(second), std::string(2, '\0'));
  EXPECT_EQ(read_file(u"x/y/f_par.tmp"), "the user's");
  EXPECT_EQ(names(u"x/y").size(), 3u);
}

#ifndef _WIN32
TEST_F(WorkFile, NeverWritesThroughALink) {
  write_file(u"outside", "keep me");
  std::filesystem::create_symlink(root_ / "outside", root_ / "f_par.tmp");
  std::u16string made;
  platform::File file = create_work_file(base_dir(), at(u"f"), 10, made, {});
  ASSERT_TRUE(file.is_open());
  EXPECT_TRUE(std::filesystem::is_symlink(root_ / "f_par.tmp"));
  EXPECT_FALSE(std::filesystem::is_symlink(std::filesystem::path(made)));
  EXPECT_EQ(read_file(u"outside"), "keep me");
}
#endif

TEST_F(WorkFile, AFailureLeavesNothing) {
  write_file(u"block", "a file where a folder should be");
  ConsoleCapture console;
  std::u16string made;
  EXPECT_FALSE(create_work_file(base_dir(), at(u"block/f"), 10, made, {}).is_open());
  EXPECT_FALSE(console.text().empty());
  EXPECT_EQ(read_file(u"block"), "a file where a folder should be");
  EXPECT_EQ(names().size(), 1u);
}

}  // namespace
