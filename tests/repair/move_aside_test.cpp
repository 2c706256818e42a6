// Clearing the way for an entry of the other kind, and the recycle bin.
#include "repair/move_aside.h"

#include <filesystem>

#include "repair/recycle_path.h"
#include "repair_folder.h"

namespace {

using MoveAside = RepairFolder;

TEST_F(MoveAside, ReadOnlyEntriesAreBackedUpOrDeleted) {
  write_file(u"kept", "old");
  write_file(u"kept.1", "earlier");
  write_file(u"gone", "old");
  ASSERT_TRUE(platform::set_read_only(at(u"kept"), true));
  ASSERT_TRUE(platform::set_read_only(at(u"gone"), true));
  // kept.1 already exists, so the backup takes kept.2 and keeps the read-only flag; gone is
  // deleted even though it is read-only, and the missing entry changes nothing.
  move_aside(at(u"kept"), KeepOld::backup);
  move_aside(at(u"gone"), KeepOld::none);
  move_aside(at(u"missing"), KeepOld::backup);
  EXPECT_EQ(names(), (std::set<std::u16string>{u"kept.1", u"kept.2"}));
  EXPECT_EQ(read_file(u"kept.2"), "old");
  EXPECT_TRUE(read_only(u"kept.2"));
}

#ifndef _WIN32
TEST_F(MoveAside, ALinkIsDeletedNotWhatItLeadsTo) {
  ASSERT_TRUE(platform::make_directory(at(u"folder")));
  write_file(u"folder/inside", "kept");
  // The link has a relative target, so it leads to the folder beside it inside the test root.
  std::filesystem::create_directory_symlink("folder", root_ / "link");
  move_aside(at(u"link"), KeepOld::none);
  EXPECT_EQ(names(), std::set<std::u16string>{u"folder"});
  EXPECT_EQ(read_file(u"folder/inside"), "kept");
}

// (Wine's shell reports success for a missing file.)
TEST_F(MoveAside, RecyclingAMissingFileReportsTheSystemsError) {
  const int result = recycle_path(at(u"missing"));
  // Neither 0 nor 1 is accepted; a missing path must produce some other value.
  EXPECT_NE(result, 0);
  EXPECT_NE(result, 1);
}
#endif

}  // namespace
