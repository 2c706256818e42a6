/*
 * Unit tests of the PAR2 body parsers. Each test builds a body with par2_test's builder and passes
 * it to one parse function, then checks the fields on sound input and a false result on malformed
 * input. The tests cover type fields, Main, File Description, Slice Checksums, Recovery Slice,
 * text and Unicode packets, and whether a set ID is its body's MD5.
 */
#include <gtest/gtest.h>

#include <string>

#include "par2/packet_builder.h"
#include "par2/packets.h"

namespace {

using namespace par2_test;

TEST(Par2Parse, TypesAreKnownByTheirWholeField) {
  for (int t = 0; t < kPar2TypeCount - 1; ++t) {
    EXPECT_EQ(par2_type_of(par2_type_field(par2_type(t))), par2_type(t));
  }
  par2_hash field = par2_type_field(par2_type::main);
  field[13] = 'x';  // "Main" followed by something other than NULs
  EXPECT_EQ(par2_type_of(field), par2_type::unknown);
  // A field made only of 'A' bytes matches no type.
  EXPECT_EQ(par2_type_of(hash_of('A')), par2_type::unknown);
}

TEST(Par2Parse, MainSplitsTheIdListAtTheCount) {
  const par2_hash ids[] = {hash_of(3), hash_of(1), hash_of(2)};
  par2_main main;
  // All three IDs are counted as recovery, and their order stays as given rather than sorted.
  ASSERT_TRUE(parse_par2_main(main_body(512, ids, {}).data, main));
  EXPECT_EQ(main.slice_size, 512u);
  EXPECT_EQ(main.recovery_ids, (std::vector<par2_hash>{hash_of(3), hash_of(1), hash_of(2)}));
  EXPECT_TRUE(main.other_ids.empty());

  body two_and_one;
  // A count of 2 over 3 IDs puts the third in other_ids. A slice size of 2^40, beyond 32 bits, is
  // accepted.
  two_and_one.u64(uint64_t(1) << 40).u32(2).hash(ids[0]).hash(ids[1]).hash(ids[2]);
  ASSERT_TRUE(parse_par2_main(two_and_one.data, main));
  EXPECT_EQ(main.slice_size, uint64_t(1) << 40);
  EXPECT_EQ(main.recovery_ids.size(), 2u);
  EXPECT_EQ(main.other_ids, std::vector<par2_hash>{hash_of(2)});
}

TEST(Par2Parse, HostileMainIsRejected) {
  const struct {
    const char* what;
    body b;
  } cases[] = {
      {"empty body", body()},
      {"no count", body().u64(4)},
      {"slice size 0", body().u64(0).u32(1).hash(hash_of(1))},
      {"slice size not a multiple of 4", body().u64(514).u32(1).hash(hash_of(1))},
      {"count beyond the list", body().u64(4).u32(2).hash(hash_of(1))},
      {"count of 2^32 - 1", body().u64(4).u32(0xFFFFFFFF).hash(hash_of(1))},
      {"part of an ID", body().u64(4).u32(1).hash(hash_of(1)).u32(0)},
      {"one file twice", body().u64(4).u32(1).hash(hash_of(1)).hash(hash_of(1))},
  };
  // Each case is parsed on its own and must fail by itself.
  for (const auto& c : cases) {
    par2_main main;
    EXPECT_FALSE(parse_par2_main(c.b.data, main)) << c.what;
  }
}

TEST(Par2Parse, FileDescriptionStripsThePadding) {
  const test_file file{"dir/name.bin", bytes(100, 'q')};
  par2_file_description desc;
  ASSERT_TRUE(parse_par2_file_description(description_body(file).data, desc));
  EXPECT_EQ(desc.file_id, file_id(file));
  EXPECT_EQ(desc.md5, md5_of(file.content));
  // The content is under 16384 bytes, so the 16 KiB MD5 equals the whole-file MD5.
  EXPECT_EQ(desc.md5_16k, md5_of(file.content));
  EXPECT_EQ(desc.length, 100u);
  EXPECT_EQ(desc.name, "dir/name.bin");
}

TEST(Par2Parse, HostileFileDescriptionIsRejected) {
  // The 56 fixed bytes: three hashes and a length of 5. Each case appends only the name part.
  const body fields = body().hash(hash_of(1)).hash(hash_of(2)).hash(hash_of(3)).u64(5);
  const struct {
    const char* what;
    bytes tail;
  } cases[] = {
      {"no name", {}},
      {"a name of NULs", bytes(8, 0)},
      {"a NUL inside the name", {'a', 0, 'b', 0}},
  };
  for (const auto& c : cases) {
    body b = fields;
    b.raw(c.tail);
    par2_file_description desc;
    EXPECT_FALSE(parse_par2_file_description(b.data, desc)) << c.what;
  }
  par2_file_description desc;
  // 52 bytes stop inside the 8-byte length field at offsets 48..55.
  EXPECT_FALSE(parse_par2_file_description(bytes(52, 'a'), desc)) << "cut inside the length";
}

TEST(Par2Parse, SliceChecksumsAreWholeEntries) {
  const test_file file{"f", bytes(1000, 'z')};
  par2_slice_checksums sums;
  ASSERT_TRUE(parse_par2_slice_checksums(checksum_body(file, 256).data, sums));
  EXPECT_EQ(sums.file_id, file_id(file));
  // 1000 bytes at 256 give 4 slices. The last slice's MD5 covers 232 'z' bytes and 24 zeros.
  ASSERT_EQ(sums.slices.size(), 4u);
  bytes last(256, 0);
  std::fill_n(last.begin(), 1000 - 768, 'z');
  EXPECT_EQ(sums.slices[3].md5, md5_of(last));
  // The smallest sound body: the file ID, then one entry of MD5 and CRC.
  ASSERT_TRUE(parse_par2_slice_checksums(body().hash(hash_of(1)).hash(hash_of(7)).u32(0x01020304).data, sums));
  EXPECT_EQ(sums.slices, (std::vector<par2_slice_hash>{{hash_of(7), 0x01020304}}));

  // 4, 8 and 16 are not multiples of the 20-byte entry, so a partial entry is left over.
  for (size_t extra : {size_t(4), size_t(8), size_t(16)}) {
    body b = checksum_body(file, 256);
    b.data.resize(b.data.size() + extra);
    EXPECT_FALSE(parse_par2_slice_checksums(b.data, sums)) << extra;
  }
  // 12 bytes are shorter than the 16-byte file ID.
  EXPECT_FALSE(parse_par2_slice_checksums(bytes(12), sums));
}

TEST(Par2Parse, RecoverySliceLocatesItsData) {
  par2_recovery_slice slice;
  // The body starts at file offset 1000 and is 4100 bytes long, so the data begins after the
  // 4-byte exponent at 1004 and runs 4096 bytes. Only the exponent has to be in the bytes passed.
  ASSERT_TRUE(parse_par2_recovery_slice(body().u32(65535).u32(0).data, 1000, 4 + 4096, slice));
  EXPECT_EQ(slice.exponent, 65535u);
  EXPECT_EQ(slice.data_offset, 1004u);
  EXPECT_EQ(slice.data_length, 4096u);
  // 65535 is accepted and 65536 is not, so the exponent must fit in 16 bits.
  EXPECT_FALSE(parse_par2_recovery_slice(body().u32(65536).data, 0, 8, slice));
  EXPECT_FALSE(parse_par2_recovery_slice({}, 0, 0, slice));
}

TEST(Par2Parse, TextsAndUnicode) {
  std::string text;
  // "made by a tool" is 14 bytes, padded to 16; the two NULs do not come back.
  parse_par2_text(body().text("made by a tool").data, text);
  EXPECT_EQ(text, "made by a tool");

  par2_unicode_filename name;
  ASSERT_TRUE(parse_par2_unicode_filename(body().hash(hash_of(9)).utf16(u"na\u00efve \u4e2d.txt").data, name));
  EXPECT_EQ(name.file_id, hash_of(9));
  EXPECT_EQ(name.name, u"na\u00efve \u4e2d.txt");
  // An ID with no name after it, a name of NULs, and a body shorter than an ID are each rejected.
  EXPECT_FALSE(parse_par2_unicode_filename(body().hash(hash_of(9)).data, name));
  EXPECT_FALSE(parse_par2_unicode_filename(body().hash(hash_of(9)).u32(0).data, name));
  EXPECT_FALSE(parse_par2_unicode_filename(bytes(8), name));

  par2_unicode_comment comment;
  ASSERT_TRUE(parse_par2_unicode_comment(body().hash(hash_of(0)).utf16(u"\u00e9t\u00e9").data, comment));
  EXPECT_EQ(comment.text, u"\u00e9t\u00e9");
  // 12 bytes cannot hold the 16-byte field in front of the text.
  EXPECT_FALSE(parse_par2_unicode_comment(bytes(12), comment));
}

TEST(Par2Parse, SetIdOfTheMainBody) {
  const par2_hash ids[] = {hash_of(1)};
  const bytes b = main_body(64, ids).data;
  // Only the MD5 of the body itself counts as a match.
  EXPECT_TRUE(par2_id_is_body_md5(md5_of(b), b));
  EXPECT_FALSE(par2_id_is_body_md5(hash_of(1), b));
}

}  // namespace
