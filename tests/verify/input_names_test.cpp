// Names on disk that belong to input files of the set.
#include <gtest/gtest.h>

#include "common/name_list.h"
#include "platform/platform.h"
#include "verify/input_names.h"

namespace {

TEST(InputNames, ModesWidenWhatIsTaken) {
  NameList names;
  for (const char16_t* name : {u"movie.avi", u"dir/sub/x", u"a"}) ASSERT_EQ(add_file_path(names, name), 0);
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
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_input_name(names, c.name, c.mode), c.taken) << std::u16string(c.name).size() << c.mode;
  // The same-file rule of the platform: case counts on Linux only.
  EXPECT_EQ(is_input_name(names, u"MOVIE.AVI", 0), platform::kWindows);
  EXPECT_FALSE(is_input_name(NameList{}, u"a", kTakenByPrefix));
}

}  // namespace
