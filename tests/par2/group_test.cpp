/*
 * Builds PAR2 packets with the par2_test helpers and feeds them through par2_scan_bytes and
 * par2_add_packet into a par2_collection. The file number given to add_bytes is recorded with each
 * packet. The tests check how packets are grouped into sets by set ID, what each set keeps or
 * counts when packets repeat, conflict or are refused, and what par2_set_layout derives from a
 * set: slice numbering, file states and odd recovery blocks.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "par2/packet_builder.h"
#include "par2/par2_layout.h"
#include "par2/par2_set.h"

namespace {

using namespace par2_test;

// Scans data as the contents of file number `file`, adds every packet found to sets, and asserts
// that the scan succeeds.
void add_bytes(par2_collection& sets, uint32_t file, const bytes& data) {
  par2_scan_counts counts;
  ASSERT_TRUE(par2_scan_bytes(
      data, [&](const par2_packet_view& p) { par2_add_packet(sets, file, p); }, counts));
}

// The body is a 4-byte exponent followed by length bytes of 0xEE. With length 64 the whole packet
// is 132 bytes, as the offsets below count.
bytes slice_packet(const par2_hash& set, uint32_t exponent, size_t length) {
  return packet(set, par2_type::recovery_slice, body().u32(exponent).raw(bytes(length, 0xEE)).data);
}

// Three input files (one empty) with slices of 64 bytes; the Main packet
// lists them out of name order, which fixes their slices' numbers.
struct small_set {
  test_file a{"a.txt", bytes(200, 'a')};   // 4 slices
  test_file b{"sub/b", bytes(64, 'b')};    // 1 slice
  test_file e{"empty", {}};
  bytes main_body_bytes;
  par2_hash id;
  bytes index;  // the packets that describe the set

  small_set() {
    // The Main order b, a, e gives b slice 0, gives a slices 1 to 4, and starts e at 5 with no
    // slices.
    const par2_hash ids[] = {file_id(b), file_id(a), file_id(e)};
    main_body_bytes = main_body(64, ids).data;
    // The set ID is the MD5 of the Main body, which is what main_id_is_body_md5 checks.
    id = md5_of(main_body_bytes);
    index = concat({packet(id, par2_type::main, main_body_bytes),
                    packet(id, par2_type::file_description, description_body(a).data),
                    packet(id, par2_type::file_description, description_body(b).data),
                    packet(id, par2_type::file_description, description_body(e).data),
                    packet(id, par2_type::slice_checksums, checksum_body(a, 64).data),
                    packet(id, par2_type::slice_checksums, checksum_body(b, 64).data),
                    packet(id, par2_type::creator, body().text("test maker").data)});
  }
};

TEST(Par2Group, PacketsOfSeveralFilesMakeOneSet) {
  const small_set s;
  par2_collection sets;
  add_bytes(sets, 0, s.index);
  // File 1 holds exponents 0 and 1 and a second copy of the index. File 2 starts with two stray
  // bytes, repeats exponent 1, and adds exponent 2. That makes 3 distinct slices and 1 duplicate.
  add_bytes(sets, 1, concat({slice_packet(s.id, 0, 64), s.index, slice_packet(s.id, 1, 64)}));
  add_bytes(sets, 2, concat({bytes{1, 2}, slice_packet(s.id, 1, 64), slice_packet(s.id, 2, 64)}));
  ASSERT_EQ(sets.sets.size(), 1u);
  const par2_set& set = sets.sets[0];
  EXPECT_TRUE(set.has_main);
  EXPECT_TRUE(set.main_id_is_body_md5);
  EXPECT_EQ(set.main_conflicts + set.file_conflicts + set.rejected, 0u);
  EXPECT_EQ(set.creator, "test maker");
  // Repeats are counted here: the index is read twice, with 3 descriptions each time.
  EXPECT_EQ(set.packets[size_t(par2_type::file_description)], 6u);
  ASSERT_EQ(set.recovery.size(), 3u);
  EXPECT_EQ(set.recovery_duplicates, 1u);
  // Exponent 1 as first found: in file 1, after a 132-byte slice packet and the index.
  EXPECT_EQ(set.recovery.at(1).file, 1u);
  // The slice data starts 68 bytes into its packet, after the 64-byte header and the 4-byte
  // exponent.
  EXPECT_EQ(set.recovery.at(1).data_offset, 132 + s.index.size() + 68);
  EXPECT_EQ(set.recovery.at(2).file, 2u);
  EXPECT_EQ(set.recovery.at(2).data_offset, 2 + 132 + 68u);
  EXPECT_EQ(set.recovery.at(2).data_length, 64u);

  const par2_layout layout = par2_set_layout(set);
  EXPECT_TRUE(layout.complete);
  EXPECT_TRUE(layout.lengths_known);
  EXPECT_EQ(layout.input_slices, 5u);
  ASSERT_EQ(layout.files.size(), 3u);
  EXPECT_EQ(layout.files[0].description->name, "sub/b");
  EXPECT_EQ(layout.files[0].first_slice, 0u);
  EXPECT_EQ(layout.files[1].description->name, "a.txt");
  EXPECT_EQ(layout.files[1].first_slice, 1u);
  EXPECT_EQ(layout.files[1].slice_count, 4u);
  EXPECT_EQ(layout.files[1].checksums->slices.size(), 4u);
  EXPECT_EQ(layout.files[2].state, par2_file_state::complete);  // empty: needs no checksums
  EXPECT_EQ(layout.files[2].first_slice, 5u);
  EXPECT_EQ(layout.odd_recovery_blocks, 0u);
  // The set index of a file; a file without packets gets -1.
  EXPECT_EQ(par2_set_of_file(sets, 2), 0);
  EXPECT_EQ(par2_set_of_file(sets, 3), -1);
}

TEST(Par2Group, MissingAndDisagreeingPiecesAreNoted) {
  const small_set s;
  // 130 bytes at 64 per slice round up to 3 slices.
  const test_file c{"c", bytes(130, 'c')};  // 3 slices of 64
  const test_file d{"d", bytes(10, 'd')};
  const par2_hash ids[] = {file_id(s.a), file_id(s.b), file_id(c)};
  const par2_hash others[] = {file_id(d)};
  const bytes mb = main_body(64, ids, others).data;
  const par2_hash id = md5_of(mb);
  body short_sums = checksum_body(c, 64);
  // Cutting 20 bytes leaves entries for one slice fewer than c's 3, so the file's state is
  // wrong_slice_count.
  short_sums.data.resize(short_sums.data.size() - 20);
  par2_collection sets;
  add_bytes(sets, 0, concat({packet(id, par2_type::main, mb),
                             packet(id, par2_type::file_description, description_body(s.a).data),
                             packet(id, par2_type::file_description, description_body(c).data),
                             packet(id, par2_type::slice_checksums, short_sums.data),
                             packet(id, par2_type::file_description, description_body(d).data),
                             packet(id, par2_type::file_description,
                                    description_body({"stray", bytes(4)}).data),
                             slice_packet(id, 7, 60)}));
  const par2_layout layout = par2_set_layout(sets.sets[0]);
  ASSERT_EQ(layout.files.size(), 4u);
  // The files are in Main order: a has a description but no checksums, b has no description, c has
  // short checksums, and d from the second list has no checksums.
  EXPECT_EQ(layout.files[0].state, par2_file_state::no_checksums);
  EXPECT_EQ(layout.files[1].state, par2_file_state::no_description);
  EXPECT_EQ(layout.files[2].state, par2_file_state::wrong_slice_count);
  EXPECT_FALSE(layout.files[3].recoverable);
  EXPECT_EQ(layout.files[3].state, par2_file_state::no_checksums);
  EXPECT_FALSE(layout.lengths_known);
  EXPECT_FALSE(layout.complete);
  // The description of "stray" names a file that no Main list holds.
  EXPECT_EQ(layout.unlisted_descriptions, 1u);
  // A 60-byte slice does not match the 64-byte slice size.
  EXPECT_EQ(layout.odd_recovery_blocks, 1u);
}

// The first Main packet is taken, unless a later one's set ID is the MD5 of
// its body and the first one's is not: only the later can be the set's own.
TEST(Par2Group, ConflictingMainPackets) {
  const par2_hash ids[] = {hash_of(1)};
  const bytes proven = main_body(64, ids).data;
  const par2_hash id = md5_of(proven);
  const bytes other = main_body(128, ids).data;
  const struct {
    const char* what;
    std::vector<bytes> bodies;
    uint64_t slice_size;
    bool proven;
    uint64_t conflicts;
  } cases[] = {
      {"proven alone", {proven}, 64, true, 0},
      {"repeated", {proven, proven, proven}, 64, true, 0},
      {"proven first", {proven, other}, 64, true, 1},
      {"proven later", {other, proven}, 64, true, 1},
      {"none proven", {other, main_body(256, ids).data}, 128, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    par2_collection sets;
    // Every packet carries the ID of the proven body, so the other bodies' IDs are not the MD5 of
    // their own bodies.
    for (const bytes& b : c.bodies) add_bytes(sets, 0, packet(id, par2_type::main, b));
    ASSERT_EQ(sets.sets.size(), 1u);
    EXPECT_EQ(sets.sets[0].main.slice_size, c.slice_size);
    EXPECT_EQ(sets.sets[0].main_id_is_body_md5, c.proven);
    EXPECT_EQ(sets.sets[0].main_conflicts, c.conflicts);
  }
}

TEST(Par2Group, TwoSetsInOneFileAndTheFileOfEach) {
  const small_set s;
  const par2_hash ids[] = {hash_of(4)};
  const bytes other_main = main_body(4, ids).data;
  const par2_hash other = md5_of(other_main);
  par2_collection sets;
  // File 0: the small set whole and a stray packet of the other set.
  add_bytes(sets, 0, concat({packet(other, par2_type::creator, body().text("x").data), s.index}));
  // File 1: many of the small set's packets, but the other set's Main.
  add_bytes(sets, 1, concat({slice_packet(s.id, 0, 64), slice_packet(s.id, 1, 64),
                             packet(other, par2_type::main, other_main)}));
  // File 2: packets of neither with a Main.
  add_bytes(sets, 2, concat({slice_packet(other, 5, 4), slice_packet(s.id, 3, 64),
                             slice_packet(s.id, 4, 64)}));
  ASSERT_EQ(sets.sets.size(), 2u);
  // The other set's creator packet comes first in file 0, so that set is numbered 0.
  EXPECT_EQ(sets.sets[0].set_id, other);
  // File 0 holds the small set's Main, even though its first packet belongs to the other set.
  EXPECT_EQ(par2_set_of_file(sets, 0), 1);
  EXPECT_EQ(par2_set_of_file(sets, 1), 0);
  EXPECT_EQ(par2_set_of_file(sets, 2), 1);
  // The small set gets exponents 0 and 1 from file 1, and 3 and 4 from file 2.
  EXPECT_EQ(sets.sets[1].recovery.size(), 4u);
}

TEST(Par2Group, RepeatsAreKeptOnceAndConflictsCounted) {
  const small_set s;
  par2_collection sets;
  body renamed = description_body(s.a);
  // Byte 56 of the body is the first byte of the name, after the file ID and the other fields of
  // the description.
  renamed.data[56] = 'A';  // the same file ID with another name
  body unicode = body().hash(file_id(s.a)).utf16(u"\u00e4.txt");
  const bytes comment = packet(s.id, par2_type::ascii_comment, body().text("note").data);
  const bytes ucomment = packet(s.id, par2_type::unicode_comment, body().hash({}).utf16(u"n\u00f6te").data);
  add_bytes(sets, 0, concat({s.index, comment, ucomment, comment,
                             packet(s.id, par2_type::file_description, renamed.data),
                             packet(s.id, par2_type::unicode_filename, unicode.data),
                             packet(s.id, par2_type::unicode_filename, unicode.data),
                             packet(s.id, par2_type::creator, body().text("second").data),
                             packet(s.id, par2_type::packed_main, bytes(24)),
                             packet(s.id, hash_of('Z'), bytes(4)), ucomment}));
  const par2_set& set = sets.sets[0];
  // The first description is kept, and the renamed copy counts as a conflict.
  EXPECT_EQ(set.descriptions.at(file_id(s.a)).name, "a.txt");
  EXPECT_EQ(set.file_conflicts, 1u);
  EXPECT_EQ(set.unicode_names.at(file_id(s.a)), u"\u00e4.txt");
  // The comment is given twice but kept once.
  EXPECT_EQ(set.ascii_comments, std::set<std::string>{"note"});
  ASSERT_EQ(set.unicode_comments.size(), 1u);
  EXPECT_EQ(set.unicode_comments.begin()->text, u"n\u00f6te");
  // The first creator is kept and "second" is dropped.
  EXPECT_EQ(set.creator, "test maker");
  EXPECT_EQ(set.unused_packets(), 2u);
}

// An intact packet whose fields are refused is counted and changes nothing.
TEST(Par2Group, RefusedPacketsAreCounted) {
  const small_set s;
  par2_collection sets;
  // The bodies are: a Main with slice size 0 and no files, a 56-byte description without a name,
  // 12 bytes of checksums, exponent 70000 (above the 16-bit range), a 16-byte Unicode name and an
  // 8-byte comment.
  add_bytes(sets, 0, concat({packet(s.id, par2_type::main, body().u64(0).u32(0).data),
                             packet(s.id, par2_type::file_description, bytes(56)),
                             packet(s.id, par2_type::slice_checksums, bytes(12)),
                             packet(s.id, par2_type::recovery_slice, body().u32(70000).data),
                             packet(s.id, par2_type::unicode_filename, bytes(16)),
                             packet(s.id, par2_type::unicode_comment, bytes(8))}));
  const par2_set& set = sets.sets[0];
  EXPECT_EQ(set.rejected, 6u);
  EXPECT_FALSE(set.has_main);
  EXPECT_TRUE(set.descriptions.empty() && set.checksums.empty() && set.recovery.empty());
  EXPECT_TRUE(par2_set_layout(set).files.empty());
  // The refused Main is not counted for file 0.
  EXPECT_EQ(set.files.at(0).mains, 0u);
}

}  // namespace
