/*
 * Sorts names by 16-bit code units with both separators counting as equal, and carries one CRC-32
 * register through every file's record and then the Main body. The register starts at all ones and
 * is inverted only once, at the end.
 */
#include "format/set_id.h"

#include <algorithm>

#include "checksum/crc.h"
#include "format/bytes.h"
#include "format/varint.h"

namespace {

char16_t sort_unit(char16_t c) { return c == u'/' ? u'\\' : c; }

}  // namespace

bool set_name_less(std::u16string_view a, std::u16string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char16_t x, char16_t y) { return sort_unit(x) < sort_unit(y); });
}

uint32_t compute_set_id(std::span<const set_file> files, std::span<const uint8_t> main_body) {
  uint32_t reg = 0xFFFFFFFF;
  for (const set_file& file : files) {
    uint8_t head[kVarint64MaxBytes + 4];
    size_t n = put_varint64(head, file.size);
    // An empty file contributes only its size varint, the single byte 0x00.
    if (file.size > 0) {
      put_le32(head + n, file.head_crc);
      n += 4;
    }
    reg = crc32_update(reg, head, n);
    reg = crc32_update(reg, file.name.data(), file.name.size());
  }
  reg = crc32_update(reg, main_body.data(), main_body.size());
  return ~reg;
}
