/*
 * Turns PAR2 packet bodies into the typed values declared in packets.h, with one parser per packet
 * type. Each parser checks the body's size against its fixed fields and its repeated entries
 * before reading them. Each writes out only when it returns true. Two helpers strip the NUL
 * padding from 8-bit and UTF-16LE text. A separate check tells whether a set ID is the MD5 of a
 * Main body.
 */
#include "par2/packets.h"

#include <algorithm>
#include <cstring>

#include "checksum/md5.h"
#include "format/bytes.h"

namespace {

constexpr size_t kHash = 16;

par2_hash hash_at(const uint8_t* p) {
  par2_hash h;
  std::memcpy(h.data(), p, kHash);
  return h;
}

// Bytes without the NULs that pad them.
std::span<const uint8_t> unpadded(std::span<const uint8_t> text) {
  size_t n = text.size();
  while (n > 0 && text[n - 1] == 0) --n;
  return text.first(n);
}

// UTF-16LE code units without the NUL units that pad them.
std::u16string utf16_unpadded(std::span<const uint8_t> text) {
  std::u16string out;
  // A trailing odd byte is dropped, since only whole 16-bit units are read.
  for (size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(char16_t(get_le16(&text[i])));
  while (!out.empty() && out.back() == 0) out.pop_back();
  return out;
}

}  // namespace

bool parse_par2_main(std::span<const uint8_t> body, par2_main& out) {
  // The body is an 8-byte slice size, a 4-byte recovery count, then 16-byte file IDs: a 60-byte
  // body gives (60 - 12) / 16 = 3 IDs.
  if (body.size() < 12 || (body.size() - 12) % kHash != 0) return false;
  const uint64_t slice_size = get_le64(body.data());
  const uint32_t recovery_count = get_le32(body.data() + 8);
  const size_t id_count = (body.size() - 12) / kHash;
  // The first recovery_count IDs are the recoverable files and the rest are the others, so the
  // count may not exceed the number of IDs listed.
  if (slice_size == 0 || slice_size % 4 != 0 || recovery_count > id_count) return false;
  std::vector<par2_hash> ids;
  ids.reserve(id_count);
  for (size_t i = 0; i < id_count; ++i) ids.push_back(hash_at(body.data() + 12 + i * kHash));
  // One file listed twice would be given two sets of slice constants.
  std::vector<par2_hash> sorted = ids;
  // Duplicates are found on a sorted copy, so ids keeps the packet's order, which numbers the
  // input slices.
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return false;
  out.slice_size = slice_size;
  out.other_ids.assign(ids.begin() + recovery_count, ids.end());
  ids.resize(recovery_count);
  out.recovery_ids = std::move(ids);
  return true;
}

bool parse_par2_file_description(std::span<const uint8_t> body, par2_file_description& out) {
  if (body.size() < 56) return false;
  // Bytes 0 to 55 hold the file ID, the two MD5s and the 8-byte length; the name fills the rest of
  // the body.
  const std::span<const uint8_t> name = unpadded(body.subspan(56));
  // A name with a NUL inside is no file's name.
  if (name.empty() || std::find(name.begin(), name.end(), 0) != name.end()) return false;
  out.file_id = hash_at(body.data());
  out.md5 = hash_at(body.data() + 16);
  out.md5_16k = hash_at(body.data() + 32);
  out.length = get_le64(body.data() + 48);
  out.name.assign(name.begin(), name.end());
  return true;
}

bool parse_par2_slice_checksums(std::span<const uint8_t> body, par2_slice_checksums& out) {
  constexpr size_t kEntry = kHash + 4;
  // Each entry is a 16-byte MD5 followed by a 4-byte CRC, so a 56-byte body holds (56 - 16) / 20 =
  // 2 slices.
  if (body.size() < kHash || (body.size() - kHash) % kEntry != 0) return false;
  out.file_id = hash_at(body.data());
  const size_t count = (body.size() - kHash) / kEntry;
  out.slices.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* entry = body.data() + kHash + i * kEntry;
    out.slices[i] = {hash_at(entry), get_le32(entry + kHash)};
  }
  return true;
}

bool parse_par2_recovery_slice(std::span<const uint8_t> head, uint64_t body_offset,
                               uint64_t body_length, par2_recovery_slice& out) {
  // The body opens with the 4-byte exponent and the slice data follows it, so the data starts 4
  // bytes into the body; a head longer than the body cannot be its head.
  if (head.size() < 4 || body_length < 4 || head.size() > body_length) return false;
  const uint32_t exponent = get_le32(head.data());
  // Exponents are 16-bit numbers.
  if (exponent > 0xFFFF) return false;
  out.exponent = exponent;
  out.data_offset = body_offset + 4;
  out.data_length = body_length - 4;
  return true;
}

bool parse_par2_unicode_filename(std::span<const uint8_t> body, par2_unicode_filename& out) {
  if (body.size() < kHash) return false;
  std::u16string name = utf16_unpadded(body.subspan(kHash));
  // A NUL left inside the name after the trailing ones are stripped is rejected, as in the 8-bit
  // name.
  if (name.empty() || name.find(char16_t(0)) != std::u16string::npos) return false;
  out.file_id = hash_at(body.data());
  out.name = std::move(name);
  return true;
}

bool parse_par2_unicode_comment(std::span<const uint8_t> body, par2_unicode_comment& out) {
  if (body.size() < kHash) return false;
  out.ascii_md5 = hash_at(body.data());
  out.text = utf16_unpadded(body.subspan(kHash));
  return true;
}

void parse_par2_text(std::span<const uint8_t> body, std::string& out) {
  const std::span<const uint8_t> text = unpadded(body);
  out.assign(text.begin(), text.end());
}

bool par2_id_is_body_md5(const par2_hash& set_id, std::span<const uint8_t> body) {
  par2_hash md5;
  md5_compute(body.data(), body.size(), md5.data());
  return md5 == set_id;
}
