/*
 * Tests the PAR2 packet scanner by building packets with the shared test builder and placing them
 * among junk, spoiled headers, cut-off ends and far offsets. The helper scan runs par2_scan_bytes
 * over an in-memory file and copies every packet view into a found record. This lets tests compare
 * whole packet lists and the problem counters in par2_scan_counts. Other tests call par2_scan with
 * their own read callback to reach offsets past 4 GiB or to fail part way, and par2_scan_file on a
 * real temporary folder. Several tests repeat the same scan with different window sizes and expect
 * identical results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "format/bytes.h"
#include "par2/packet_builder.h"
#include "par2/packet_scan.h"
#include "platform/temp_folder.h"

namespace {

using namespace par2_test;

// One reported packet, kept after the callback returns; the defaulted == lets a whole list from
// one window size be compared with another.
struct found {
  uint64_t offset;
  uint64_t length;
  par2_type type;
  // Holds only what the view's body gave; for a recovery slice that is just the first
  // kPar2BodyHead bytes, not the slice data.
  bytes body;
  // Copied from body_whole; false when body is only the head of a longer packet body.
  bool whole;
  bool operator==(const found&) const = default;
};

struct scan_out {
  std::vector<found> packets;
  par2_scan_counts counts;
};

// EXPECT_TRUE rather than ASSERT lets a failed scan be recorded while the packets found before it
// are still returned to the caller.
scan_out scan(const bytes& file, size_t window = kPar2DefaultWindow) {
  scan_out out;
  const bool ok = par2_scan_bytes(
      file,
      [&](const par2_packet_view& v) {
        // The body bytes are copied here so the record does not depend on the view once the
        // callback has returned.
        out.packets.push_back({v.offset, v.length, v.type, bytes(v.body.begin(), v.body.end()),
                               v.body_whole});
      },
      out.counts, window);
  EXPECT_TRUE(ok);
  return out;
}

// One set hash shared by every packet the tests build, so all of them belong to the same set.
const par2_hash kSet = hash_of(0x5A);

// The packet's 64-byte header comes first, so its body starts at offset 64; the tests below rely
// on that.
bytes creator(std::string_view text) { return packet(kSet, par2_type::creator, body().text(text).data); }

TEST(Par2Scan, FindsPacketsAfterGarbageAtAnyOffset) {
  const bytes a = creator("first");
  const bytes b = creator("second one");
  const bytes junk = {1, 2, 3, 'P', 'A', 'R', '2', 0, 'P'};  // an odd length and a false start
  const bytes file = concat({junk, a, junk, b, junk});
  const scan_out out = scan(file);
  ASSERT_EQ(out.packets.size(), 2u);
  // The nine junk bytes put the first packet at an odd offset, so the scanner cannot rely on
  // 4-byte alignment of the file.
  EXPECT_EQ(out.packets[0].offset, junk.size());
  EXPECT_EQ(out.packets[0].length, a.size());
  EXPECT_EQ(out.packets[0].type, par2_type::creator);
  // The reported body is everything after the 64-byte header.
  EXPECT_EQ(out.packets[0].body, bytes(a.begin() + 64, a.end()));
  // Junk, a and junk again come before b: 9 + a.size() + 9.
  EXPECT_EQ(out.packets[1].offset, 2 * junk.size() + a.size());
  EXPECT_EQ(out.counts.packets, 2u);
  // Junk that never forms a packet header counts as none of the three problems; only real
  // candidates are counted.
  EXPECT_EQ(out.counts.damaged + out.counts.truncated + out.counts.bad_length, 0u);
}

// Each spoiled candidate is counted once, and the packet right behind it is
// still found, as is one hidden inside its claimed length.
TEST(Par2Scan, SkipsSpoiledCandidatesAndResumesAtTheNextMagic) {
  const bytes good = creator("good");
  // counter is a pointer to the member of par2_scan_counts that this case must raise to exactly 1.
  struct spoil_case {
    const char* what;
    void (*spoil)(bytes&);
    uint64_t par2_scan_counts::*counter;
  };
  // Byte 70 lies in the body and byte 40 in the header after the length field; the length cases
  // test a size that is not a multiple of 4, one under the header, 2^64 - 4 (a multiple of 4 whose
  // sum with an offset would overflow), one just over the held-packet limit and one past the end
  // of the file.
  const spoil_case cases[] = {
      {"damaged body", [](bytes& p) { p[70] ^= 1; }, &par2_scan_counts::damaged},
      {"damaged set ID", [](bytes& p) { p[40] ^= 0x80; }, &par2_scan_counts::damaged},
      {"length not a multiple of 4", [](bytes& p) { put_le64(p.data() + 8, p.size() + 2); },
       &par2_scan_counts::bad_length},
      {"length below the header", [](bytes& p) { put_le64(p.data() + 8, 60); },
       &par2_scan_counts::bad_length},
      {"length of 2^64 - 4", [](bytes& p) { put_le64(p.data() + 8, ~uint64_t(3)); },
       &par2_scan_counts::bad_length},
      {"held type over the limit",
       [](bytes& p) { put_le64(p.data() + 8, kPar2HeldPacketLimit + 4); },
       &par2_scan_counts::bad_length},
      {"length past the end", [](bytes& p) { put_le64(p.data() + 8, 1 << 20); },
       &par2_scan_counts::truncated},
  };
  for (const spoil_case& c : cases) {
    SCOPED_TRACE(c.what);
    // The spoiled packet's claimed length would swallow the good one.
    bytes spoiled = creator(std::string(200, 'x'));
    c.spoil(spoiled);
    const bytes inner = creator("inside");
    // The inner packet sits inside the spoiled packet's claimed span, so it is only found if the
    // scan resumes just past the spoiled candidate's start rather than jumping by its length.
    std::copy(inner.begin(), inner.end(), spoiled.begin() + 68);
    const bytes file = concat({spoiled, good});
    // Windows of 128 and 200 bytes are smaller than the spoiled packet, so the candidate and the
    // inner packet straddle window edges.
    for (size_t window : {size_t(128), size_t(200), kPar2DefaultWindow}) {
      const scan_out out = scan(file, window);
      ASSERT_EQ(out.packets.size(), 2u) << window;
      EXPECT_EQ(out.packets[0].offset, 68u);
      // The good packet follows the whole spoiled buffer, including the remaining filler after the
      // inner packet.
      EXPECT_EQ(out.packets[1].offset, spoiled.size());
      EXPECT_EQ(out.counts.*c.counter, 1u);
      // Only the spoiled candidate is counted; neither the inner packet nor the good one adds a
      // problem.
      EXPECT_EQ(out.counts.damaged + out.counts.truncated + out.counts.bad_length, 1u);
    }
  }
}

TEST(Par2Scan, CutShortFileKeepsWhatIsWhole) {
  const bytes a = creator("whole");
  const bytes b = creator("cut short");
  const bytes file = concat({a, b});
  // Cutting b.size() - 64 bytes leaves exactly b's header with no body; cutting b.size() - 1
  // leaves a single byte of b, less than a header.
  for (size_t cut : {size_t(1), size_t(8), b.size() - 64, b.size() - 1}) {
    const scan_out out = scan(bytes(file.begin(), file.end() - ptrdiff_t(cut)));
    ASSERT_EQ(out.packets.size(), 1u) << cut;
    EXPECT_EQ(out.packets[0].offset, 0u);
    // truncated rises only while b's full 64-byte header is still there, for example a cut of 8;
    // with one byte left there is no candidate at all.
    EXPECT_EQ(out.counts.truncated, cut <= b.size() - 64 ? 1u : 0u) << cut;
  }
}

// Slice data is never held: the view gives its head, the place of the rest
// is the packet's offset and length.
TEST(Par2Scan, SliceDataIsNotHeld) {
  bytes data(1000);
  // The i * 7 pattern wraps mod 256, so the slice data varies and any misplaced byte shows.
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
  const bytes slice = packet(kSet, par2_type::recovery_slice, body().u32(9).raw(data).data);
  const scan_out out = scan(concat({creator("a"), slice}));
  ASSERT_EQ(out.packets.size(), 2u);
  EXPECT_FALSE(out.packets[1].whole);
  // The length covers the 64-byte header, the 4-byte u32 and all 1000 data bytes, though the body
  // gives only its head.
  EXPECT_EQ(out.packets[1].length, 64u + 4 + 1000);
  EXPECT_EQ(out.packets[1].body, bytes(slice.begin() + 64, slice.begin() + 64 + kPar2BodyHead));
}

// The window's size changes how the file is read, never what is found:
// packets across window edges, longer than the window (held ones read whole,
// slice data streamed), damaged ones of both kinds.
TEST(Par2Scan, EveryWindowSizeFindsTheSame) {
  bytes data(3000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 13 + 1);
  const bytes slice = packet(kSet, par2_type::recovery_slice, body().u32(3).raw(data).data);
  bytes damaged_slice = slice;
  // The flipped byte is deep in the slice data, which is streamed and not held, yet the packet
  // must still count as damaged.
  damaged_slice[2000] ^= 4;
  const bytes long_text = creator(std::string(900, 'c'));
  bytes damaged_text = long_text;
  damaged_text[500] ^= 4;
  // Expected finds are x, slice, long_text, y and the final slice: 5 packets; the 61 'P' bytes and
  // the zeros are only false starts, and the two damaged copies make damaged 2.
  std::vector<bytes> parts = {bytes{7, 7, 7}, creator("x"), slice, bytes(61, 'P'), long_text,
                              damaged_slice, creator("y"), damaged_text, bytes(5, 0), slice};
  bytes file;
  for (const bytes& part : parts) file.insert(file.end(), part.begin(), part.end());
  const scan_out reference = scan(file);
  EXPECT_EQ(reference.packets.size(), 5u);
  EXPECT_EQ(reference.counts.damaged, 2u);
  // A window of 1 is far smaller than a header, and 129 is deliberately not a multiple of 4.
  for (size_t window : {size_t(1), size_t(128), size_t(129), size_t(1000), size_t(4096)}) {
    const scan_out out = scan(file, window);
    // Equality covers offset, length, type, body bytes and whole, so every window must report
    // byte-identical packets.
    EXPECT_EQ(out.packets, reference.packets) << window;
    EXPECT_EQ(out.counts.damaged, 2u) << window;
    EXPECT_EQ(out.counts.packets, 5u) << window;
  }
}

// Offsets past 4 GiB: a file of 5 GiB of zeros but for one packet, read
// through a function that makes its bytes.
TEST(Par2Scan, PacketBeyondFourGiB) {
  const bytes p = creator("far away");
  // Past 2^32 and not a multiple of 4, so offsets held in 32 bits or assumed aligned would fail.
  const uint64_t at = (uint64_t(4) << 30) + 3;
  const uint64_t size = uint64_t(5) << 30;
  // Synthesises a 5 GiB file: zeros everywhere except p at [at, at + p.size()); from and to clip
  // that span to the requested range. For example, offset = at - 2 and count = 16 give from = at
  // and to = at + 14, copying p[0..14) into out + 2.
  const par2_read_fn read = [&](uint64_t offset, uint8_t* out, size_t count) {
    std::memset(out, 0, count);
    const uint64_t from = std::max(offset, at);
    const uint64_t to = std::min(offset + count, at + p.size());
    if (from < to) std::memcpy(out + (from - offset), p.data() + (from - at), size_t(to - from));
    // Every read reports the full count, so the scan never sees a read failure here.
    return count;
  };
  std::vector<uint64_t> offsets;
  par2_scan_counts counts;
  ASSERT_TRUE(par2_scan(size, read, [&](const par2_packet_view& v) { offsets.push_back(v.offset); },
                        counts, size_t(16) << 20));
  EXPECT_EQ(offsets, std::vector<uint64_t>{at});
}

TEST(Par2Scan, ReadFailureEndsTheScanAndIsReported) {
  const bytes a = creator("before");
  const bytes file = concat({a, creator("after the failure")});
  const par2_read_fn read = [&](uint64_t offset, uint8_t* out, size_t count) {
    // Reads at or beyond the end of a return 0 bytes, which the scanner must treat as a failed
    // read.
    const size_t n = offset >= a.size() ? 0 : std::min<size_t>(count, a.size() - offset);
    std::memcpy(out, file.data() + offset, n);
    return n;
  };
  size_t found_count = 0;
  par2_scan_counts counts;
  // par2_scan still returns true; the failure is reported only through counts.read_failed, and the
  // packet read before it is kept.
  ASSERT_TRUE(par2_scan(file.size(), read, [&](const par2_packet_view&) { ++found_count; }, counts));
  EXPECT_EQ(found_count, 1u);
  EXPECT_TRUE(counts.read_failed);
}

class Par2ScanFile : public TempFolder {};

TEST_F(Par2ScanFile, ReadsAFileAndRefusesAMissingOne) {
  const bytes p = creator("on disk");
  write_file(u"set.par2", std::string(p.begin(), p.end()));
  size_t found_count = 0;
  par2_scan_counts counts;
  EXPECT_TRUE(par2_scan_file(path(u"set.par2"), [&](const par2_packet_view&) { ++found_count; }, counts));
  EXPECT_EQ(found_count, 1u);
  // A file that cannot be opened makes par2_scan_file return false, unlike a read failure
  // mid-scan.
  EXPECT_FALSE(par2_scan_file(path(u"missing.par2"), [&](const par2_packet_view&) {}, counts));
}

}  // namespace
