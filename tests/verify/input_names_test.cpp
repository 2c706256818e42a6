// Names on disk that belong to input files of the set.
#include <gtest/gtest.h>

#include "common/name_index.h"
#include "common/name_list.h"
#include "platform/platform.h"
#include "verify/input_names.h"

namespace {

TEST(InputNames, ModesWidenWhatIsTaken) {
  NameList names;
  for (const char16_t* name : {u"movie.avi", u"dir/sub/x", u"a", u"x.y_z"})
    ASSERT_EQ(add_file_path(names, name), 0);
  const NameIndex index(names);
  const struct {
    const char16_t* name;
    int mode;
    bool taken;
  } cases[] = {
      {u"movie.avi", 0, true},
      {u"movie.av", 0, false},
      {u"movie.avi_par.1f2-0a1b2c3d-4e5f6789.tmp", 0, false},
      {u"movie.avi_par.1f2-0a1b2c3d-4e5f6789.tmp", kTakenByWorkFile, true},
      {u"movie.avi_par.1f2-0a1b2c3d-4e5f678.tmp", kTakenByWorkFile, false},
      {u"movie.avi_par.1f2-0a1b2c3d-4e5f6789.tmpx", kTakenByWorkFile, false},
      {u"movie.avi_rcv.1f2-0a1b2c3d-4e5f6789.tmp", kTakenByWorkFile, false},
      // The name work files had once is a name like any other.
      {u"movie.avi_par.tmp", kTakenByWorkFile, false},
      {u"movie.avi.001", kTakenByWorkFile, false},
      {u"movie.avi.001", kTakenByPiece, true},
      {u"movie.avi_2", kTakenByPiece, true},
      {u"movie.avi.", kTakenByPiece, false},
      {u"movie.avix", kTakenByPiece, false},
      {u"dir/sub/", 0, false},
      {u"dir/sub/", kTakenByPrefix, true},
      {u"dir/", kTakenByPrefix, true},
      {u"dir/other", kTakenByPrefix, false},
      {u"b", kTakenByWorkFile | kTakenByPiece | kTakenByPrefix, false},
      // Each place where an input name may end is tried.
      {u"x.y_z.1", kTakenByPiece, true},
      {u"x.y_2", kTakenByPiece, false},
      {u"x.y_z_par.1f2-0a1b2c3d-4e5f6789.tmp", kTakenByWorkFile, true},
      {u"a_par.tmp.1", kTakenByPiece, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_input_name(index, c.name, c.mode), c.taken)
        << std::u16string(c.name).size() << c.mode;
  // The same-file rule of the platform: case counts on Linux only.
  EXPECT_EQ(is_input_name(index, u"MOVIE.AVI", 0), platform::kWindows);
  EXPECT_EQ(is_input_name(index, u"Movie.AVI_par.1f2-0a1b2c3d-4e5f6789.tmp", kTakenByWorkFile),
            platform::kWindows);
  const NameList none;
  EXPECT_FALSE(is_input_name(NameIndex(none), u"a", kTakenByPrefix));
}

}  // namespace
