/*
 * Writes and reads big-endian base-128 integers. Both widths share one writer and one reader, and
 * the reader stops at a per-width byte limit that keeps the decoded value inside its type.
 */
#include "format/varint.h"

namespace {

size_t put_varint(uint8_t* out, uint64_t value) {
  const size_t n = varint64_size(value);
  // Fills from the last byte back, taking the low 7 bits each time, and only the bytes before the
  // last get bit 7; for example 300 gives 0x82 0x2C.
  for (size_t i = n; i-- > 0; value >>= 7) out[i] = uint8_t((value & 0x7F) | (i + 1 < n ? 0x80 : 0));
  return n;
}

size_t get_varint(const uint8_t* data, size_t available, size_t limit, uint64_t& value) {
  uint64_t v = 0;
  for (size_t i = 0; i < limit && i < available; ++i) {
    v = v << 7 | (data[i] & 0x7F);
    if ((data[i] & 0x80) == 0) {
      value = v;
      return i + 1;
    }
  }
  return 0;
}

}  // namespace

size_t varint64_size(uint64_t value) {
  size_t n = 1;
  for (; value >= 0x80; value >>= 7) ++n;
  return n;
}

size_t varint32_size(uint32_t value) { return varint64_size(value); }

size_t put_varint32(uint8_t* out, uint32_t value) { return put_varint(out, value); }
size_t put_varint64(uint8_t* out, uint64_t value) { return put_varint(out, value); }

size_t get_varint32(const uint8_t* data, size_t available, uint32_t& value) {
  uint64_t v;
  const size_t n = get_varint(data, available, kVarint32ReadLimit, v);
  // Four bytes carry at most 28 bits, so the narrowing keeps the whole value.
  if (n != 0) value = uint32_t(v);
  return n;
}

size_t get_varint64(const uint8_t* data, size_t available, uint64_t& value) {
  return get_varint(data, available, kVarint64ReadLimit, value);
}
