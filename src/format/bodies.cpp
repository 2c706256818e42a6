/*
 * Sizes, writes and parses the bodies of the main, file description, slice checksum and recovery
 * block packets. Each writer expects a buffer sized by its matching size function and returns the
 * bytes it wrote. Each parser checks the remaining length before every read and fills its output
 * only on success. The file description and slice checksum bodies both begin with a file index
 * whose byte width the caller passes in.
 */
#include "format/bodies.h"

#include <cstring>

#include "format/bytes.h"
#include "format/packet.h"
#include "format/varint.h"

uint32_t main_body_size(uint32_t slice_size, uint32_t file_count) {
  // The trailing 2 is the fixed-width little-endian recovery count.
  return uint32_t(varint32_size(slice_size) + varint32_size(file_count) + 2);
}

size_t put_main_body(uint8_t* out, const main_body& body) {
  size_t n = put_varint32(out, body.slice_size);
  n += put_varint32(out + n, body.file_count);
  put_le16(out + n, uint16_t(body.recovery_count));
  return n + 2;
}

bool parse_main_body(const uint8_t* body, size_t length, main_body& out) {
  uint64_t slice_size;
  uint32_t file_count;
  // Read into 64 bits; the kMaxSliceSize check below bounds it before the narrowing at the end.
  size_t n = get_varint64(body, length, slice_size);
  if (n == 0) return false;
  const size_t m = get_varint32(body + n, length - n, file_count);
  // The body must end right after the two count bytes, which also keeps the get_le16 read inside
  // length.
  if (m == 0 || length != n + m + 2) return false;
  const uint32_t recovery_count = get_le16(body + n + m);
  if (slice_size > kMaxSliceSize || slice_size % 4 != 0 || file_count == 0 ||
      file_count > kMaxInputFiles || recovery_count > kMaxRecoveryCount)
    return false;
  // Without slices there is nothing to recover.
  if (slice_size == 0 && recovery_count != 0) return false;
  // These narrowings are exact because slice_size was bounded above.
  out = {uint32_t(slice_size), file_count, recovery_count};
  return true;
}

uint64_t file_description_body_size(uint32_t width, uint64_t size, size_t name_bytes) {
  // A file above size 0 adds its 16-byte MD5 and 4-byte head CRC; e.g. width 2, a 3-byte size
  // varint and a 10-byte name give 2 + 3 + 20 + 10 = 35.
  return file_description_hash_offset(width, size) + (size > 0 ? 20 : 0) + name_bytes;
}

size_t file_description_hash_offset(uint32_t width, uint64_t size) {
  return width + varint64_size(size);
}

size_t put_file_description_body(uint8_t* out, uint32_t width, const file_description& desc) {
  put_index(out, desc.index, width);
  size_t n = width + put_varint64(out + width, desc.size);
  if (desc.size > 0) {
    std::memcpy(out + n, desc.md5, 16);
    put_le32(out + n + 16, desc.head_crc);
    n += 20;
  }
  // Guarded so that an empty name's data pointer is never handed to memcpy.
  if (!desc.name.empty()) std::memcpy(out + n, desc.name.data(), desc.name.size());
  return n + desc.name.size();
}

bool parse_file_description_body(const uint8_t* body, size_t length, uint32_t width,
                                 file_description& out) {
  // Checked first so that length - width cannot wrap below.
  if (length < width) return false;
  uint64_t size;
  size_t n = get_varint64(body + width, length - width, size);
  if (n == 0) return false;
  n += width;
  file_description desc;
  desc.index = get_index(body, width);
  desc.size = size;
  if (size > 0) {
    // n is at most length here because the varint was read from within the length - width bytes
    // after the index.
    if (length - n < 20) return false;
    std::memcpy(desc.md5, body + n, 16);
    desc.head_crc = get_le32(body + n + 16);
    n += 20;
  }
  // The name is not copied: it views the body, so the body must outlive out.name. An exhausted
  // body gives an empty name.
  desc.name = std::string_view(reinterpret_cast<const char*>(body) + n, length - n);
  out = desc;
  return true;
}

uint64_t slice_count(uint64_t file_size, uint32_t slice_size) {
  // Ceiling division; e.g. a 10000-byte file with 4096-byte slices gives 2 + 1 = 3 slices.
  return file_size / slice_size + (file_size % slice_size != 0);
}

uint64_t slice_checksum_body_size(uint32_t width, uint64_t file_size, uint32_t slice_size) {
  return width + kSliceChecksumBytes * slice_count(file_size, slice_size);
}

void put_slice_checksum(uint8_t* out, const slice_checksum& sum) {
  put_le32(out, sum.crc32);
  put_le32(out + 4, sum.crc64_lo);
  put_le32(out + 8, sum.crc64_hi);
}

slice_checksum get_slice_checksum(const uint8_t* in) {
  return {get_le32(in), get_le32(in + 4), get_le32(in + 8)};
}

bool parse_slice_checksum_body(const uint8_t* body, size_t length, uint32_t width,
                               slice_checksum_list& out) {
  if (length < width) return false;
  out.index = get_index(body, width);
  out.entries = body + width;
  // A trailing partial entry is dropped by the division; e.g. width 2 and 32 bytes give 30 / 12 =
  // 2 entries.
  out.count = (length - width) / kSliceChecksumBytes;
  return true;
}

uint32_t recovery_group_count(uint32_t slice_size, uint32_t replace_range) {
  // Computed in 64 bits so that 2R and the rounding sum cannot overflow; e.g. slice 4096 and R
  // 1000 give ceil(4096 / 2000) = 3 groups.
  const uint64_t group = 2 * uint64_t(replace_range);
  return uint32_t((slice_size + group - 1) / group);
}

uint64_t recovery_block_body_size(uint32_t slice_size, uint32_t replace_range) {
  // Slice data, a 2-byte replace value per group and the 2-byte block index; e.g. 4096 + 2 * 3 + 2
  // = 4104.
  return uint64_t(slice_size) + 2 * uint64_t(recovery_group_count(slice_size, replace_range)) + 2;
}

uint64_t recovery_group_offset(uint32_t group, uint32_t replace_range) {
  // Each earlier group takes 2R data bytes plus its 2-byte value, after the 2-byte index; e.g. R
  // 1000 and group 2 give 2 + 2 * 2002 = 4006.
  return 2 + uint64_t(group) * (2 * uint64_t(replace_range) + 2);
}

bool parse_recovery_block_index(const uint8_t* body, size_t length, uint16_t& index) {
  if (length < 2) return false;
  index = get_le16(body);
  return true;
}
