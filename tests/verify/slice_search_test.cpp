#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "checksum/crc.h"
#include "verify/found_slice.h"
#include "verify/search_fixture.h"
#include "verify/slice_search.h"

namespace {

constexpr uint32_t kSlice = 256;
// Six full slices and a tail of 100 bytes.
constexpr size_t kSize = 6 * kSlice + 100;

std::string xored(std::string bytes, size_t offset, size_t length) {
  for (size_t i = offset; i < offset + length; ++i) bytes[i] = char(bytes[i] ^ 0x5A);
  return bytes;
}

std::vector<int64_t> found_at(SearchSet& s) {
  std::vector<int64_t> at;
  for (const slice_entry& e : s.set.slices.span()) at.push_back(e.found_at);
  return at;
}

// Slices shifted by bytes inserted or deleted: both searches find every
// intact slice where it now lies.
struct ShiftCase {
  const char* name;
  std::string (*change)(const std::string&);
  std::vector<int64_t> at;   // per slice, -1 not found
};

const ShiftCase kShifts[] = {
    {"100 bytes inserted after the first slice",
     [](const std::string& o) { return o.substr(0, kSlice) + random_bytes(100, 2) + o.substr(kSlice); },
     {0, 356, 612, 868, 1124, 1380, 1636}},
    {"50 bytes deleted inside the second slice",
     [](const std::string& o) { return o.substr(0, 300) + o.substr(350); },
     {0, -1, 462, 718, 974, 1230, 1486}},
};

TEST_F(SliceSearch, FindsShiftedSlices) {
  const std::string original = random_bytes(kSize, 1);
  slice_state found_now{slice_how::found};
  found_now.found_now = true;
  for (const ShiftCase& c : kShifts) {
    for (Method method : {Method::fast, Method::simple}) {
      SCOPED_TRACE(std::string(c.name) + (method == Method::fast ? ", fast" : ", simple"));
      SearchSet s({original}, kSlice);
      const Outcome out = search(method, s, 0, c.change(original));
      const int found = int(std::count_if(c.at.begin(), c.at.end(), [](int64_t p) { return p >= 0; }));
      EXPECT_EQ(out.count, found);
      EXPECT_EQ(found_at(s), c.at);
      for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(s.slice(0, i).state, c.at[size_t(i)] < 0 ? slice_state{} : found_now);
    }
  }
}

// Within two slices of the previous match a slice is found as expected
// there; further away only the index finds it.
TEST_F(SliceSearch, FastSearchKinds) {
  const std::string original = random_bytes(kSize, 1);
  struct Case {
    size_t inserted;
    int kind;
  } cases[] = {{100, kFoundInPlace}, {600, kFoundByIndex}};
  for (const Case& c : cases) {
    SearchSet s({original}, kSlice);
    const std::string changed =
        original.substr(0, kSlice) + random_bytes(c.inserted, 2) + original.substr(kSlice);
    const Outcome out = search(Method::fast, s, 0, changed);
    std::vector<Found> expected = {{0, kFoundInPlace, 0}, {1, c.kind, int64_t(kSlice + c.inserted)}};
    for (int32_t i = 2; i < 6; ++i)
      expected.push_back({i, kFoundInPlace, int64_t(i * kSlice + c.inserted)});
    expected.push_back({6, kFoundExact, int64_t(6 * kSlice + c.inserted)});
    EXPECT_EQ(out.found, expected);
  }
}

// An 8-byte burst in a slice at its place: the fast search repairs it and
// writes the repaired bytes; the simple search leaves the slice lost.
TEST_F(SliceSearch, BurstInsideASlice) {
  const std::string original = random_bytes(kSize, 3);
  const std::string damaged = xored(original, 2 * kSlice + 88, 8);
  {
    SearchSet s({original}, kSlice);
    const Outcome out = search(Method::fast, s, 0, damaged, true);
    EXPECT_EQ(out.count, 7);
    ASSERT_EQ(out.found.size(), 7u);
    EXPECT_EQ(out.found[2], (Found{2, kFoundBurstRepaired, 2 * kSlice}));
    EXPECT_EQ(out.work, original);
  }
  {
    SearchSet s({original}, kSlice);
    const Outcome out = search(Method::simple, s, 0, damaged, true);
    EXPECT_EQ(out.count, 6);
    EXPECT_EQ(s.slice(0, 2).state, slice_state{});
    std::string expected = original;
    expected.replace(2 * kSlice, kSlice, std::string(kSlice, '\0'));
    EXPECT_EQ(out.work, expected);
  }
}

// A file of one short slice whose last 3 bytes are gone: the zeros after the
// end let the burst repair restore them.
TEST_F(SliceSearch, ShortSliceCutAtItsEnd) {
  const std::string original = random_bytes(200, 4);
  SearchSet s({original}, kSlice);
  const Outcome fast = search(Method::fast, s, 0, original.substr(0, 197), true);
  EXPECT_EQ(fast.count, 1);
  EXPECT_EQ(fast.found, (std::vector<Found>{{0, kFoundBurstRepaired, 0}}));
  EXPECT_EQ(fast.work, original);

  SearchSet t({original}, kSlice);
  EXPECT_EQ(search(Method::simple, t, 0, original.substr(0, 197)).count, 0);
}

// The window passes once more over the end of the file with zeros after it:
// a last slice that ends in zero bytes is found where it starts although the
// file ends inside those zeros.
TEST_F(SliceSearch, ZerosPastTheEnd) {
  const std::string original = random_bytes(2 * kSlice + 100, 23) + std::string(kSlice - 100, '\0');
  const std::string cut = random_bytes(10, 24) + original.substr(0, 2 * kSlice + 120);
  SearchSet s({original}, kSlice);
  const Outcome out = search(Method::fast, s, 0, cut, true);
  EXPECT_EQ(out.count, 3);
  EXPECT_EQ(found_at(s), (std::vector<int64_t>{10, 266, 522}));
  EXPECT_EQ(out.work, original);
}

// Slices 1 and 3 hold the same bytes, and only slice 1 is intact: the simple
// search finds both there, the fast search one of them.
TEST_F(SliceSearch, IdenticalSlices) {
  const std::string x = random_bytes(kSlice, 5);
  const std::string original =
      random_bytes(kSlice, 6) + x + random_bytes(kSlice, 7) + x + random_bytes(100, 8);
  const std::string damaged = original.substr(0, 3 * kSlice) + random_bytes(kSlice, 9) +
                              original.substr(4 * kSlice);
  SearchSet fast({original}, kSlice);
  EXPECT_EQ(search(Method::fast, fast, 0, damaged).count, 4);
  const int64_t fast_1 = fast.slice(0, 1).found_at, fast_3 = fast.slice(0, 3).found_at;
  EXPECT_EQ(std::min(fast_1, fast_3), -1);
  EXPECT_EQ(std::max(fast_1, fast_3), kSlice);

  SearchSet simple({original}, kSlice);
  EXPECT_EQ(search(Method::simple, simple, 0, damaged).count, 5);
  EXPECT_EQ(simple.slice(0, 1).found_at, kSlice);
  EXPECT_EQ(simple.slice(0, 3).found_at, kSlice);
}

// A file shorter than one slice can only hold the tail. The simple search
// finds it on the shifted grid, unless the file is another one of at most
// half the recorded size.
TEST_F(SliceSearch, FileShorterThanASlice) {
  const std::string original = random_bytes(2 * kSlice + 100, 10);
  const std::string content = random_bytes(50, 11) + original.substr(2 * kSlice);
  struct Case {
    Method method;
    bool other_file;
    int found;
  } cases[] = {{Method::fast, false, 1}, {Method::simple, false, 1}, {Method::simple, true, 0}};
  for (const Case& c : cases) {
    SearchSet s({original}, kSlice);
    const Outcome out = search(c.method, s, 0, content, false, 0, -1, c.other_file);
    EXPECT_EQ(out.count, c.found);
    EXPECT_EQ(found_at(s), (std::vector<int64_t>{-1, -1, c.found ? 50 : -1}));
  }
}

// The slice before the tail is lost and bytes follow the tail: the tail is
// found where the furthest match puts it.
TEST_F(SliceSearch, TailWhereTheFurthestMatchPutsIt) {
  const std::string original = random_bytes(2 * kSlice + 100, 12);
  const std::string damaged = original.substr(0, kSlice) + random_bytes(kSlice, 13) +
                              original.substr(2 * kSlice) + random_bytes(100, 14);
  SearchSet s({original}, kSlice);
  const Outcome out = search(Method::fast, s, 0, damaged);
  EXPECT_EQ(out.count, 2);
  EXPECT_EQ(out.found, (std::vector<Found>{{0, kFoundInPlace, 0}, {2, kFoundExact, 2 * kSlice}}));
}

// Slices verified in place are not found a second time further on.
TEST_F(SliceSearch, LeadingSlicesAreNotCountedAgain) {
  const std::string original = random_bytes(4 * kSlice + 100, 15);
  const std::string damaged =
      original.substr(0, 2 * kSlice) + random_bytes(kSlice, 16) + original.substr(0, kSlice);
  for (Method method : {Method::fast, Method::simple}) {
    SearchSet s({original}, kSlice);
    EXPECT_EQ(search(method, s, 0, damaged, false, 2).count, 0);
    EXPECT_EQ(found_at(s), (std::vector<int64_t>(5, -1)));
  }
}

// A file that ends before the size the search was told: the first read or
// the reading thread fails, and the search reports which.
TEST_F(SliceSearch, ReadFailures) {
  const size_t size = 4 << 20;   // more than the first read takes
  const std::string original = random_bytes(size, 17);
  struct Case {
    size_t kept;
    const char* message;
  } cases[] = {{300, "file_read_data, 1\n"}, {size - 1, "thread_read, 1\n"}};
  for (const Case& c : cases) {
    SearchSet s({random_bytes(10, 18), original}, 1 << 16);
    console_.take();
    EXPECT_EQ(search(Method::fast, s, 1, original.substr(0, c.kept), false, 0, size).status, run_status::error);
    // A progress line may come before it.
    EXPECT_TRUE(console_.text().ends_with(c.message)) << console_.text();
  }
}

TEST_F(SliceSearch, CancelEndsTheSearch) {
  const uint32_t slice = 65536;
  SearchSet s({random_bytes(4 * slice + 100, 19)}, slice);
  const std::u16string path = dir_ / u"zeros";
  write_file(path, "");
  const int64_t size = int64_t{64} << 20;
  std::filesystem::resize_file(std::filesystem::path(path), uintmax_t(size));
  const PaceClock every_reading(PaceClock::every_reading);
  ScriptedKeys keys("c");
  EXPECT_EQ(search_file(Method::fast, s, 0, path, size, false, 0, false).status, run_status::cancelled);
  EXPECT_NE(console_.text().find("cancel\n"), std::string::npos);
}

// Positions and work-file places beyond 4 GiB: the search starts after 4097
// slices of 1 MiB verified in place, and 100 bytes were inserted after them.
TEST_F(SliceSearch, BeyondFourGiB) {
  const uint32_t slice = 1 << 20;
  const int64_t start = int64_t{4096} * slice;
  const std::string rest = random_bytes(3 * size_t(slice) + 500, 20);
  const std::string inserted = rest.substr(0, slice) + random_bytes(100, 21) + rest.substr(slice);
  const std::u16string path = dir_ / u"big";
  write_file(path, "");
  std::filesystem::resize_file(std::filesystem::path(path), uintmax_t(start));
  {
    std::fstream out(std::filesystem::path(path), std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(start);
    out.write(inserted.data(), std::streamsize(inserted.size()));
  }
  for (Method method : {Method::fast, Method::simple}) {
    SearchSet s(std::vector<int64_t>{start + int64_t(rest.size())}, slice);
    s.describe(0, start, rest);
    const Outcome out =
        search_file(method, s, 0, path, start + int64_t(inserted.size()), true, 4097, false);
    EXPECT_EQ(out.count, 3);
    for (int32_t i = 1; i <= 3; ++i)
      EXPECT_EQ(s.slice(0, 4096 + i).found_at, start + int64_t(i) * slice + 100) << i;
    EXPECT_EQ(read_range(dir_ / u"work", start + slice, rest.size() - slice), rest.substr(slice));
  }
}

// Up to edits random changes: bytes inserted, deleted or flipped in a burst,
// the file cut or lengthened; changes reach up to `reach` bytes.
std::string damage_randomly(const std::string& original, std::mt19937& random, int edits,
                            size_t reach, bool cut) {
  std::string damaged = original;
  for (; edits > 0; --edits) {
    const size_t at = random() % (damaged.size() + 1);
    switch (random() % (cut ? 5 : 4)) {
      case 0: damaged.insert(at, random_bytes(1 + random() % reach, random())); break;
      case 1: damaged.erase(at, 1 + random() % reach); break;
      case 2: damaged = xored(damaged, at, std::min<size_t>(1 + random() % 8, damaged.size() - at)); break;
      case 3: damaged += random_bytes(random() % reach, random()); break;
      default: damaged.resize(at);
    }
  }
  return damaged;
}

// Whatever a search reports found holds the slice's bytes where it says
// (burst-repaired ones within 8 bytes), and the work file receives exactly
// the found slices.
void expect_found_slices_hold_their_bytes(const std::string& original, const std::string& damaged,
                                          const SearchOutcome& out, SearchSet& s) {
  const uint32_t slice = s.set.parameters.slice_size;
  ASSERT_EQ(out.status, run_status::ok);
  EXPECT_EQ(size_t(out.count), out.found.size());
  std::string expected_work(original.size(), '\0');
  for (const Found& f : out.found) {
    const size_t place = size_t(f.slice) * slice;
    const std::string want = original.substr(place, slice);
    expected_work.replace(place, want.size(), want);
    std::string there = f.position < int64_t(damaged.size())
                            ? damaged.substr(size_t(f.position), want.size())
                            : "";
    there.resize(want.size(), '\0');
    if (f.kind == kFoundBurstRepaired) {
      size_t first = 0, last = want.size();
      while (first < want.size() && there[first] == want[first]) ++first;
      while (last > first && there[last - 1] == want[last - 1]) --last;
      EXPECT_LE(last - first, 8u) << f.slice;
    } else {
      EXPECT_EQ(there, want) << f.slice;
    }
    EXPECT_EQ(s.slice(0, f.slice).found_at, f.position);
  }
  EXPECT_EQ(out.work, expected_work);
}

TEST_F(SliceSearch, WhatIsFoundIsTheSlice) {
  std::mt19937 random(22);
  for (int round = 0; round < 50; ++round) {
    const std::string original = random_bytes(1 + random() % 640, random());
    const std::string damaged = damage_randomly(original, random, 1 + random() % 3, 200, true);
    for (Method method : {Method::fast, Method::simple}) {
      SCOPED_TRACE(testing::Message() << "round " << round << (method == Method::fast ? " fast" : " simple"));
      SearchSet s({original}, 64);
      expect_found_slices_hold_their_bytes(original, damaged, search(method, s, 0, damaged, true), s);
    }
  }
}

// Small slices of a file read in several blocks: the fast search loses no
// more than the slices the changes touched.
TEST_F(SliceSearch, SmallSlicesOfALargeFile) {
  std::mt19937 random(25);
  const uint32_t slice = 4096;
  const std::string original = random_bytes(384 * slice + 1000, 26);
  for (int round = 0; round < 2; ++round) {
    const std::string damaged = damage_randomly(original, random, 4, 3 * slice, false);
    for (Method method : {Method::fast, Method::simple}) {
      SCOPED_TRACE(testing::Message() << "round " << round << (method == Method::fast ? " fast" : " simple"));
      SearchSet s({original}, slice);
      const Outcome out = search(method, s, 0, damaged, true);
      expect_found_slices_hold_their_bytes(original, damaged, out, s);
      if (method == Method::fast) {
        EXPECT_GE(out.count, 385 - 4 * 4);
      }
    }
  }
}

}  // namespace
