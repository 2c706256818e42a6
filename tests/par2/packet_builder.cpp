/*
 * Builds PAR2 packets for the reader's tests. packet() lays out the 64-byte header (magic, total
 * length, set ID, type field) and appends the body, then reseal() writes the packet MD5. The body
 * builder appends fields little-endian and pads text and UTF-16 to a multiple of 4. file_id,
 * description_body, checksum_body and main_body chain these calls to give the format's bodies for
 * a test_file. pseudo_random gives data that repeats for the same seed.
 */
#include "par2/packet_builder.h"

#include <algorithm>
#include <cstring>

#include "checksum/crc.h"
#include "checksum/md5.h"
#include "format/bytes.h"

namespace par2_test {

// The same byte in all 16 positions, so small numbers give distinct stand-alone IDs.
par2_hash hash_of(uint8_t fill) {
  par2_hash h;
  h.fill(fill);
  return h;
}

par2_hash md5_of(std::span<const uint8_t> data) {
  par2_hash h;
  md5_compute(data.data(), data.size(), h.data());
  return h;
}

bytes packet(const par2_hash& set_id, const par2_hash& type_field, std::span<const uint8_t> body) {
  // Bytes 16..31, the packet MD5, stay zero until reseal fills them.
  bytes p(64 + body.size());
  std::memcpy(p.data(), "PAR2\0PKT", 8);
  // The length counts the whole packet, header included.
  put_le64(p.data() + 8, p.size());
  std::memcpy(p.data() + 32, set_id.data(), 16);
  std::memcpy(p.data() + 48, type_field.data(), 16);
  std::copy(body.begin(), body.end(), p.begin() + 64);
  reseal(p);
  return p;
}

bytes packet(const par2_hash& set_id, par2_type type, std::span<const uint8_t> body) {
  return packet(set_id, par2_type_field(type), body);
}

// The MD5 covers everything from offset 32 (set ID, type, body) and lands in bytes 16..31, so it
// must be called after any edit to those bytes.
void reseal(bytes& p) { md5_compute(p.data() + 32, p.size() - 32, p.data() + 16); }

body& body::u32(uint32_t v) {
  data.resize(data.size() + 4);
  put_le32(data.data() + data.size() - 4, v);
  return *this;
}

body& body::u64(uint64_t v) {
  data.resize(data.size() + 8);
  put_le64(data.data() + data.size() - 8, v);
  return *this;
}

body& body::hash(const par2_hash& h) { return raw(h); }

body& body::text(std::string_view s) {
  data.insert(data.end(), s.begin(), s.end());
  // Pads the whole body to a multiple of 4, e.g. 13 bytes become 16. A name that already ends on a
  // multiple of 4 gets no NUL after it.
  data.resize((data.size() + 3) & ~size_t(3));
  return *this;
}

body& body::utf16(std::u16string_view s) {
  for (char16_t c : s) {
    // Low byte first.
    data.push_back(uint8_t(c));
    data.push_back(uint8_t(c >> 8));
  }
  data.resize((data.size() + 3) & ~size_t(3));
  return *this;
}

body& body::raw(std::span<const uint8_t> b) {
  data.insert(data.end(), b.begin(), b.end());
  return *this;
}

namespace {

// MD5-16k, length and name: what the file ID is the MD5 of.
bytes id_fields(const test_file& file) {
  const size_t head = std::min<size_t>(file.content.size(), 16384);
  body b;
  // MD5 of at most the first 16384 bytes, then the 64-bit length, then the name without padding.
  b.hash(md5_of({file.content.data(), head})).u64(file.content.size());
  b.data.insert(b.data.end(), file.name.begin(), file.name.end());
  return b.data;
}

}  // namespace

par2_hash file_id(const test_file& file) { return md5_of(id_fields(file)); }

body description_body(const test_file& file) {
  const size_t head = std::min<size_t>(file.content.size(), 16384);
  body b;
  // Field order: file ID, MD5 of the whole content, MD5 of the first 16 KiB, length, padded name.
  b.hash(file_id(file)).hash(md5_of(file.content)).hash(md5_of({file.content.data(), head}));
  b.u64(file.content.size()).text(file.name);
  return b;
}

body checksum_body(const test_file& file, uint64_t slice_size) {
  body b;
  b.hash(file_id(file));
  // One 20-byte entry (MD5, then CRC-32) per slice. For example, 1000 bytes at 256 give 4 entries,
  // the last hashing 232 data bytes and 24 zeros.
  for (uint64_t at = 0; at < file.content.size(); at += slice_size) {
    bytes slice(slice_size, 0);
    const size_t n = size_t(std::min<uint64_t>(slice_size, file.content.size() - at));
    std::copy_n(file.content.begin() + ptrdiff_t(at), n, slice.begin());
    b.hash(md5_of(slice)).u32(~crc32_update(0xFFFFFFFFu, slice.data(), slice.size()));
  }
  return b;
}

body main_body(uint64_t slice_size, std::span<const par2_hash> recovery,
               std::span<const par2_hash> others) {
  body b;
  // Only the recovery IDs are counted; the others follow them with no count of their own.
  b.u64(slice_size).u32(uint32_t(recovery.size()));
  for (const par2_hash& id : recovery) b.hash(id);
  for (const par2_hash& id : others) b.hash(id);
  return b;
}

bytes concat(std::initializer_list<std::span<const uint8_t>> parts) {
  bytes out;
  for (auto part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

bytes pseudo_random(size_t n, uint32_t seed) {
  bytes out(n);
  for (uint8_t& b : out) {
    // Linear congruential step; each byte is bits 16..23 of the new state.
    seed = seed * 1103515245u + 12345u;
    b = uint8_t(seed >> 16);
  }
  return out;
}

}  // namespace par2_test
