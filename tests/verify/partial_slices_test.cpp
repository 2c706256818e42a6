// Partially damaged slices (option /ld): the placement rules and their
// classes, the slices a damaged file yields after its search, and what
// repair copies into the work files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/name_list.h"
#include "common/run_context.h"
#include "set/work_files.h"
#include "verify/damaged_file_search.h"
#include "verify/partial_placement.h"
#include "verify/partial_slices.h"
#include "verify/search_fixture.h"

namespace {

// A slice's state as the expectations write it: its damage class, plus 2
// when it was found.
int32_t state_code(const slice_state& state) {
  // Found slices have damage 0, so 2 means found, 0 means lost and unclassed, and any other value
  // is the class given to a lost slice.
  return state.damage + (state.how == slice_how::found ? 2 : 0);
}

// Anchors are {slice index, offset where found} in the searched file. Index, count and length
// describe the slice being placed, present is its current class and threshold is the lowest class
// accepted. Pieces are {offset in the searched file, offset in the slice, length}.
struct PlacementCase {
  const char* what;
  int32_t index, count;
  uint32_t length;
  int32_t present, threshold;
  slice_anchor before, after;
  int64_t searched_size;
  int32_t damage;
  std::vector<placement_piece> pieces;   // from, at, length
};

// A default anchor means no slice was found on that side.
constexpr slice_anchor kNone{};

// Slices of 16 bytes; `before` and `after` are the nearest found slices.
const PlacementCase kPlacements[] = {
    {"between both neighbours, in line", 4, 10, 16, 0, 0x10, {3, 48}, {5, 80}, 200, 0x90, {{64, 0, 16}}},
    {"in line, one neighbour adjacent", 4, 10, 16, 0, 0x10, {3, 48}, {6, 96}, 200, 0x80, {{64, 0, 16}}},
    {"in line, no neighbour adjacent", 4, 10, 16, 0, 0x10, {2, 32}, {6, 96}, 200, 0x70, {{64, 0, 16}}},
    {"both adjacent, 10 bytes more between: the halves", 4, 10, 16, 0, 0x10, {3, 48}, {5, 90}, 200,
     0x60, {{64, 0, 8}, {82, 8, 8}}},
    {"the halves refused above /ld6", 4, 10, 16, 0, 0x70, {3, 48}, {5, 90}, 200, 0, {}},
    {"only the slice before adjacent, out of line", 4, 10, 16, 0, 0x10, {3, 48}, {6, 110}, 200, 0x50,
     {{64, 0, 16}}},
    {"only the slice after adjacent, out of line", 4, 10, 16, 0, 0x10, {2, 30}, {5, 90}, 200, 0x50,
     {{74, 0, 16}}},
    {"neither adjacent, the later nearer", 5, 10, 16, 0, 0x10, {1, 0}, {7, 150}, 200, 0x40,
     {{118, 0, 16}}},
    {"neither adjacent, the earlier nearer", 3, 10, 16, 0, 0x10, {1, 0}, {6, 150}, 200, 0x40,
     {{32, 0, 16}}},
    {"the earlier as near, only the first half fits", 3, 10, 16, 0, 0x10, {1, 0}, {5, 40}, 200, 0x10,
     {{32, 0, 16}}},
    {"the later nearer, overlapping the earlier by under half", 4, 10, 16, 0, 0x10, {0, 0}, {6, 42},
     200, 0x10, {{10, 0, 16}}},
    {"the later nearer, overlapping by half: the earlier's grid", 4, 10, 16, 0, 0x10, {0, 0},
     {6, 40}, 200, 0x20, {{64, 0, 16}}},
    {"right after the slice before", 4, 10, 16, 0, 0x10, {3, 48}, kNone, 200, 0x30, {{64, 0, 16}}},
    {"the last slice, ending where the file ends", 4, 5, 10, 0, 0x10, {3, 48}, kNone, 74, 0x90,
     {{64, 0, 10}}},
    {"on the grid of an earlier slice", 5, 10, 16, 0, 0x10, {3, 48}, kNone, 200, 0x20, {{80, 0, 16}}},
    {"half cut off by the end of the file", 4, 10, 16, 0, 0x10, {3, 48}, kNone, 72, 0x10,
     {{64, 0, 8}}},
    {"cut off by the end, refused at /ld2", 4, 10, 16, 0, 0x20, {3, 48}, kNone, 72, 0, {}},
    {"less than half inside the file", 4, 10, 16, 0, 0x10, {3, 48}, kNone, 71, 0, {}},
    {"cut off by the end, the slice after takes over", 4, 10, 16, 0, 0x10, {3, 100}, {5, 60}, 110,
     0x30, {{44, 0, 16}}},
    {"the first slice, starting the file", 0, 10, 16, 0, 0x10, kNone, {1, 16}, 200, 0x90, {{0, 0, 16}}},
    {"right before the slice after", 0, 10, 16, 0, 0x10, kNone, {1, 20}, 200, 0x30, {{4, 0, 16}}},
    {"on the grid of a later slice", 1, 10, 16, 0, 0x10, kNone, {3, 60}, 200, 0x20, {{28, 0, 16}}},
    {"cut off by the start of the file", 0, 10, 16, 0, 0x10, kNone, {1, 10}, 200, 0x10,
     {{0, 6, 10}}},
    {"more than half before the start", 0, 10, 16, 0, 0x10, kNone, {1, 7}, 200, 0, {}},
    {"neighbours out of order: the one before alone", 4, 10, 16, 0, 0x10, {3, 100}, {5, 50}, 200,
     0x30, {{116, 0, 16}}},
    {"a surer class than the present one", 4, 10, 16, 0x20, 0x10, {3, 48}, kNone, 200, 0x30,
     {{64, 0, 16}}},
    {"no surer than the present one", 4, 10, 16, 0x30, 0x10, {3, 48}, kNone, 200, 0, {}},
    {"/ld9 takes 0x90 only", 4, 10, 16, 0, 0x90, {3, 48}, {6, 96}, 200, 0, {}},
    {"/ld9 takes 0x90", 4, 10, 16, 0, 0x90, {3, 48}, {5, 80}, 200, 0x90, {{64, 0, 16}}},
    {"next to the slice before but past the end: what is inside", 4, 10, 16, 0, 0x10, {3, 48},
     {6, 60}, 76, 0x10, {{64, 0, 12}}},
    {"no neighbour at all", 4, 10, 16, 0, 0x10, kNone, kNone, 200, 0, {}},
};

// Slice size 16. For "between both neighbours", slice 3 found at 48 ends at 64 and slice 5 starts
// at 80, so the gap is exactly 16: one piece from 64, class 0x90. With slice 5 at 90 the gap is
// 26, so 8 bytes come from 64 and 8 from 82 into offset 8, with class 0x60.
TEST(PartialPlacement, ClassesAndPlaces) {
  for (const PlacementCase& c : kPlacements) {
    SCOPED_TRACE(c.what);
    const slice_placement got = place_partial_slice(c.index, c.count, c.length, c.present, c.before,
                                                    c.after, {16, c.searched_size, c.threshold});
    EXPECT_EQ(got.damage, c.damage);
    // Cut-off cases need at least half the slice inside the file. At searched size 72, 8 of 16
    // bytes are inside and one 8-byte piece is taken; at 71 only 7 are inside and nothing is
    // taken.
    ASSERT_EQ(got.piece_count, int(c.pieces.size()));
    for (size_t p = 0; p < c.pieces.size(); ++p) {
      EXPECT_EQ(got.pieces[p].from, c.pieces[p].from) << p;
      EXPECT_EQ(got.pieces[p].at, c.pieces[p].at) << p;
      EXPECT_EQ(got.pieces[p].length, c.pieces[p].length) << p;
    }
  }
}

// kSize is 1636, so the file has seven slices and the last holds 100 bytes.
constexpr uint32_t kSlice = 256;
// Six full slices and a tail of 100 bytes.
constexpr size_t kSize = 6 * kSlice + 100;

std::string overwritten(std::string bytes, size_t offset, size_t length) {
  // The noise is seeded by the offset, so equal calls give equal bytes, and the string keeps its
  // size.
  const std::string noise = random_bytes(length, uint32_t(offset));
  return bytes.replace(offset, length, noise);
}

// A damaged input file searched as the input-file check searches it, then
// its partially damaged slices added.
class PartialSlices : public SliceSearch {
 protected:
  struct Step {
    int found = 0;
    std::vector<int32_t> states;   // state_code of each slice
    bool places_cleared = true;
    std::string work;   // in repair
  };

  // partial_limit is ld times 16, so /ld1 accepts from class 0x10 and /ld9 only 0x90. In repair
  // the work file is extended to kSize, and any slice not written stays zero as the expectations
  // assume.
  Step check(SearchSet& s, const std::string& content, int32_t ld, bool repair) {
    s.run.partial_limit = ld * 16;
    const std::u16string path = dir_ / u"damaged";
    write_file(path, content);
    platform::File searched, work;
    EXPECT_TRUE(searched.open(path, platform::OpenMode::read));
    if (repair) {
      EXPECT_TRUE(work.open(dir_ / u"work", platform::OpenMode::create_always));
      EXPECT_TRUE(work.set_size(int64_t(kSize)));
    }
    std::vector<uint8_t> buffer(3 * kSlice);
    const int64_t size = int64_t(content.size());
    Step step;
    int found = 0;
    EXPECT_EQ(search_damaged_file(buffer.data(), 0, s.tail(0), path, searched,
                                  repair ? &work : nullptr, size, 0, 0, s.set, {}, found),
              run_status::ok);
    // The result counts found slices plus the ones classed here. One overwritten slice gives 6 + 1
    // = 7, while at /ld9 two refused slices leave only the 5 found.
    step.found =
        add_partial_slices(found, 0, searched, repair ? &work : nullptr, size, s.set, {});
    for (const slice_entry& slice : s.set.slices.span()) {
      step.states.push_back(state_code(slice.state));
      // Every slice must end with found_at reset to -1, found ones included.
      step.places_cleared = step.places_cleared && slice.found_at == -1;
    }
    if (repair) {
      work.close();
      // The work file is closed before it is read back.
      step.work = read_file(dir_ / u"work");
    }
    return step;
  }
};

struct DamageCase {
  const char* what;
  std::string (*damage)(const std::string&);
  int32_t ld;
  int found;
  std::vector<int32_t> states;
};

// Overwriting 40 bytes at 562 stays inside slice 2 (bytes 512–767), whose neighbours 1 and 3 are
// found adjacent, so it gets 0x90. Overwriting 100 bytes at 712 reaches into slice 3, so slices 2
// and 3 each have only one adjacent neighbour and get 0x80, which /ld9 refuses.
const DamageCase kDamage[] = {
    {"one slice overwritten", [](const std::string& o) { return overwritten(o, 2 * kSlice + 50, 40); },
     1, 7, {2, 2, 0x90, 2, 2, 2, 2}},
    {"the first slice overwritten", [](const std::string& o) { return overwritten(o, 10, 40); }, 1, 7,
     {0x90, 2, 2, 2, 2, 2, 2}},
    {"the tail overwritten", [](const std::string& o) { return overwritten(o, kSize - 50, 40); }, 1, 7,
     {2, 2, 2, 2, 2, 2, 0x90}},
    {"two slices overwritten", [](const std::string& o) { return overwritten(o, 2 * kSlice + 200, 100); },
     1, 7, {2, 2, 0x80, 0x80, 2, 2, 2}},
    {"two slices overwritten, /ld9", [](const std::string& o) { return overwritten(o, 2 * kSlice + 200, 100); },
     9, 5, {2, 2, 0, 0, 2, 2, 2}},
    {"every slice overwritten: all in place", [](const std::string& o) {
       std::string out = o;
       // Offsets 20, 276, …, 1556 hit each of the seven slices once, and the last run ends at
       // 1596, inside the tail.
       for (size_t at = 20; at < kSize; at += kSlice) out = overwritten(out, at, 40);
       return out;
     },
     1, 7, {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10}},
    {"every slice overwritten, /ld2: a longer file is not assumed", [](const std::string& o) {
       std::string out = o;
       for (size_t at = 20; at < kSize; at += kSlice) out = overwritten(out, at, 40);
       return out;
     },
     2, 0, {0, 0, 0, 0, 0, 0, 0}},
};

// The damaged slices still lie in place: every classed slice's bytes reach
// the work file, so the work file is the damaged file itself.
TEST_F(PartialSlices, DamagedFileInPlace) {
  const std::string original = random_bytes(kSize, 3);
  for (const DamageCase& c : kDamage) {
    for (bool repair : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (repair ? ", repair" : ", verify"));
      SearchSet s({original}, kSlice);
      const std::string damaged = c.damage(original);
      const Step step = check(s, damaged, c.ld, repair);
      EXPECT_EQ(step.found, c.found);
      EXPECT_EQ(step.states, c.states);
      EXPECT_TRUE(step.places_cleared);
      if (!repair) continue;
      for (size_t i = 0; i < c.states.size(); ++i) {
        const size_t at = i * kSlice;
        // The last slice starts at 1536 and has only 100 bytes, so an unclassed slice is compared
        // against as many zero bytes as remain.
        const std::string expected = c.states[i] != 0 ? damaged.substr(at, kSlice) : std::string(
            std::min<size_t>(kSlice, kSize - at), '\0');
        EXPECT_EQ(step.work.substr(at, kSlice), expected) << "slice " << i;
      }
    }
  }
}

// Bytes inserted inside a slice: its first half is taken from right after
// the slice before, its second half from right before the slice after.
TEST_F(PartialSlices, HalvesAroundInsertedBytes) {
  const std::string original = random_bytes(kSize, 4);
  // The 20 bytes go in at 612, inside slice 2, so slice 3 is then found at 788 instead of 768.
  const std::string damaged = original.substr(0, 2 * kSlice + 100) + random_bytes(20, 5) +
                              original.substr(2 * kSlice + 100);
  SearchSet s({original}, kSlice);
  const Step step = check(s, damaged, 1, true);
  EXPECT_EQ(step.states, (std::vector<int32_t>{2, 2, 0x60, 2, 2, 2, 2}));
  const std::string expected =
      damaged.substr(2 * kSlice, kSlice / 2) + damaged.substr(3 * kSlice + 20 - kSlice / 2, kSlice / 2);
  EXPECT_EQ(step.work.substr(2 * kSlice, kSlice), expected);
}

struct InPlaceCase {
  const char* what;
  int32_t ld;
  int64_t size;            // recorded; slices of 16 bytes
  int64_t searched_size;
  int32_t damage;          // given to every lost slice
};

// A size of 40 in 16-byte slices gives three slices and 10 gives one. One slice gets 0x20 and
// several get 0x10, so /ld2 refuses three slices and /ld3 refuses even one. A searched size of 41
// differs from the recorded 40, and nothing is assumed.
const InPlaceCase kInPlace[] = {
    {"/ld1, three slices", 1, 40, 40, 0x10},
    {"/ld1, one slice", 1, 10, 10, 0x20},
    {"/ld2, one slice", 2, 16, 16, 0x20},
    {"/ld2, three slices", 2, 40, 40, 0},
    {"/ld3, one slice", 3, 10, 10, 0},
    {"/ld1, another size", 1, 40, 41, 0},
};

TEST_F(PartialSlices, AssumedInPlace) {
  for (const InPlaceCase& c : kInPlace) {
    SCOPED_TRACE(c.what);
    SearchSet s(std::vector<int64_t>{c.size}, 16);
    s.run.partial_limit = c.ld * 16;
    const bool several = s.set.slices.size() > 1;
    // With several slices, slice 1 is marked found beforehand and must keep that state.
    if (several) s.set.slices[1].state = {slice_how::found};   // found elsewhere: kept
    const std::u16string path = dir_ / u"searched";
    write_file(path, std::string(size_t(c.searched_size), 'x'));
    platform::File searched;
    ASSERT_TRUE(searched.open(path, platform::OpenMode::read));
    // Returns the number of slices classed, and every remaining lost slice gets the case's class.
    const int classed = assume_in_place(0, searched, nullptr, c.searched_size, s.set, {});
    const int lost = int(s.set.slices.size()) - int(several);
    EXPECT_EQ(classed, c.damage != 0 ? lost : 0);
    for (size_t i = 0; i < s.set.slices.size(); ++i)
      EXPECT_EQ(s.set.slices[i].state,
                (several && i == 1 ? slice_state{slice_how::found}
                                   : slice_state{slice_how::lost, uint8_t(c.damage)}))
          << i;
  }
}

// A file holding slices of two input files: each input file's lost slices
// are placed by its own found slices, and repair writes them into its own
// work file.
TEST_F(PartialSlices, EveryInputFileOfAnotherFile) {
  // Two 48-byte inputs at slice size 16 give slices 0–2 for the first and 3–5 for the second.
  const std::string first = random_bytes(48, 6), second = random_bytes(48, 7);
  SearchSet s({first, second}, 16);
  ASSERT_EQ(add_file_path(s.set.names, u"a"), 0);
  ASSERT_EQ(add_file_path(s.set.names, u"b"), 0);
  s.set.files[0].name = 0;
  s.set.files[1].name = 2;
  s.run.base_dir = dir_.u16() + platform::kSeparator;
  s.run.partial_limit = 0x10;
  // The other file: the first input file, 8 stray bytes, the second.
  const std::string other = first + std::string(8, '?') + second;
  const std::u16string path = dir_ / u"other";
  write_file(path, other);
  for (size_t f = 0; f < 2; ++f) {
    s.set.work_names[f] = dir_ / (f == 0 ? u"a_par.tmp" : u"b_par.tmp");
    // Each work file starts as 48 zero bytes, so only the placed slice changes it.
    write_file(s.set.work_names[f], std::string(48, '\0'));
  }
  // Slice 1 fits exactly between 16 and 32, and slice 4 fits exactly between 72 (56+16) and 88, so
  // both get 0x90. Each is written at offset 16 of its own work file.
  const int64_t found[] = {0, -1, 32, 56, -1, 88};   // slices 1 and 4 lost
  for (size_t i = 0; i < 6; ++i) {
    s.set.slices[i].found_at = found[i];
    s.set.slices[i].state = found[i] >= 0 ? slice_state{slice_how::found} : slice_state{};
  }
  platform::File searched;
  ASSERT_TRUE(searched.open(path, platform::OpenMode::read));
  {
    // owners only lives inside this block, so it is gone before the work files are read back.
    work_files owners(s.set);
    EXPECT_EQ(infer_partial_slices_all(searched, int64_t(other.size()), &owners, s.set, {}), 2);
  }
  searched.close();
  EXPECT_EQ(s.set.slices[1].state, (slice_state{slice_how::lost, 0x90}));
  EXPECT_EQ(s.set.slices[4].state, (slice_state{slice_how::lost, 0x90}));
  for (const slice_entry& slice : s.set.slices.span()) EXPECT_EQ(slice.found_at, -1);
  EXPECT_EQ(read_file(dir_ / u"a_par.tmp"), std::string(16, '\0') + first.substr(16, 16) + std::string(16, '\0'));
  EXPECT_EQ(read_file(dir_ / u"b_par.tmp"), std::string(16, '\0') + second.substr(16, 16) + std::string(16, '\0'));
}

}  // namespace
