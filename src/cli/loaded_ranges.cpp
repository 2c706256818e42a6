/*
 * Finds the file ranges an ELF or PE loader maps. It checks the magic bytes, then walks the
 * program-header or section table using little-endian reads that are bounds-checked first. The
 * format walker appends raw ranges, and loaded_ranges sorts them by offset and merges overlapping
 * or touching ones so each byte counts once.
 */
#include "cli/loaded_ranges.h"

#include <algorithm>

namespace {

// Builds the value of bytes bytes starting at at, shifting in the highest byte first; callers
// check the bounds with inside beforehand.
uint64_t read_le(std::span<const uint8_t> image, size_t at, size_t bytes) {
  uint64_t value = 0;
  for (size_t i = bytes; i-- > 0;) value = value << 8 | image[at + i];
  return value;
}

// Whether bytes at `at` lie inside the image.
bool inside(std::span<const uint8_t> image, uint64_t at, uint64_t bytes) {
  // Compares bytes with the room left rather than computing at + bytes, so nothing can wrap: size
  // 100, at 90, bytes 20 gives 20 > 10, false.
  return at <= image.size() && bytes <= image.size() - at;
}

bool elf_ranges(std::span<const uint8_t> image, std::vector<byte_range>& out) {
  constexpr uint8_t kClass32 = 1, kClass64 = 2, kLittleEndian = 1;
  constexpr uint32_t kLoad = 1;
  // 0x34 and 0x40 are the 32- and 64-bit ELF header sizes; byte 4 is the class and byte 5 the data
  // encoding.
  if (!inside(image, 0, 0x34) || image[5] != kLittleEndian) return false;
  const bool wide = image[4] == kClass64;
  if (!wide && image[4] != kClass32) return false;
  if (wide && !inside(image, 0, 0x40)) return false;
  const size_t word = wide ? 8 : 4;
  const uint64_t table = read_le(image, wide ? 0x20 : 0x1C, word);
  const uint64_t header = read_le(image, wide ? 0x34 : 0x28, 2);
  const uint64_t entry = read_le(image, wide ? 0x36 : 0x2A, 2);
  const uint64_t count = read_le(image, wide ? 0x38 : 0x2C, 2);
  // Each entry must be large enough for the fields read below; entry and count are 16-bit, so
  // entry * count cannot overflow.
  if (entry < (wide ? 0x38u : 0x20u) || !inside(image, table, entry * count)) return false;
  for (uint64_t i = 0; i < count; ++i) {
    const size_t at = size_t(table + i * entry);
    if (read_le(image, at, 4) != kLoad) continue;
    uint64_t offset = read_le(image, at + (wide ? 8 : 4), word);
    uint64_t length = read_le(image, at + (wide ? 32 : 16), word);
    if (!inside(image, offset, length)) return false;
    // With a 0x40-byte header, a segment at offset 0 of length 0x1000 becomes offset 0x40, length
    // 0xFC0.
    if (offset < header) {
      const uint64_t skipped = std::min(length, header - offset);
      offset += skipped;
      length -= skipped;
    }
    if (length > 0) out.push_back({size_t(offset), size_t(length)});
  }
  return true;
}

bool pe_ranges(std::span<const uint8_t> image, std::vector<byte_range>& out) {
  constexpr uint32_t kDiscardable = 0x02000000;
  constexpr size_t kSectionEntry = 40;
  if (!inside(image, 0, 0x40)) return false;
  const uint64_t pe = read_le(image, 0x3C, 4);
  if (!inside(image, pe, 24) || read_le(image, size_t(pe), 4) != 0x00004550) return false;
  const uint64_t count = read_le(image, size_t(pe) + 6, 2);
  // The section table follows the 24-byte signature and COFF header plus the optional header,
  // whose size is read at pe+20.
  const uint64_t table = pe + 24 + read_le(image, size_t(pe) + 20, 2);
  if (!inside(image, table, count * kSectionEntry)) return false;
  for (uint64_t i = 0; i < count; ++i) {
    const size_t at = size_t(table + i * kSectionEntry);
    if ((read_le(image, at + 36, 4) & kDiscardable) != 0) continue;
    const uint64_t length = read_le(image, at + 16, 4), offset = read_le(image, at + 20, 4);
    if (!inside(image, offset, length)) return false;
    if (length > 0) out.push_back({size_t(offset), size_t(length)});
  }
  return true;
}

}  // namespace

bool loaded_ranges(std::span<const uint8_t> image, std::vector<byte_range>& out) {
  out.clear();
  const bool elf = image.size() >= 4 && image[0] == 0x7F && image[1] == 'E' && image[2] == 'L' &&
                   image[3] == 'F';
  const bool pe = image.size() >= 2 && image[0] == 'M' && image[1] == 'Z';
  if (!(elf ? elf_ranges(image, out) : pe && pe_ranges(image, out))) return false;
  // Segments may share pages: each byte counts once.
  std::sort(out.begin(), out.end(), [](const byte_range& a, const byte_range& b) { return a.offset < b.offset; });
  std::vector<byte_range> merged;
  for (const byte_range& range : out) {
    if (!merged.empty() && range.offset <= merged.back().offset + merged.back().length) {
      byte_range& last = merged.back();
      // Merging {0x40, 0x100} with {0x100, 0x80} gives length max(0x100, 0x180 - 0x40) = 0x140; a
      // range inside the last one leaves it unchanged.
      last.length = std::max(last.length, range.offset + range.length - last.offset);
    } else {
      merged.push_back(range);
    }
  }
  out.swap(merged);
  return !out.empty();
}
