// Little-endian fixed-width integers, as every packet stores them.
#pragma once

#include <cstddef>
#include <cstdint>

// The low `width` bytes of value (width 0 to 8).
inline void put_le(uint8_t* out, uint64_t value, size_t width) {
  // Byte i holds bits 8i to 8i+7, so the lowest byte comes first.
  for (size_t i = 0; i < width; ++i) out[i] = uint8_t(value >> (8 * i));
}

inline uint64_t get_le(const uint8_t* in, size_t width) {
  uint64_t value = 0;
  // Walks from the highest byte down and shifts earlier bytes up, e.g. bytes 0x34 0x12 give
  // 0x1234.
  for (size_t i = width; i-- > 0;) value = value << 8 | in[i];
  return value;
}

inline void put_le16(uint8_t* out, uint16_t value) { put_le(out, value, 2); }
inline void put_le32(uint8_t* out, uint32_t value) { put_le(out, value, 4); }
inline void put_le64(uint8_t* out, uint64_t value) { put_le(out, value, 8); }
inline uint16_t get_le16(const uint8_t* in) { return uint16_t(get_le(in, 2)); }
inline uint32_t get_le32(const uint8_t* in) { return uint32_t(get_le(in, 4)); }
inline uint64_t get_le64(const uint8_t* in) { return get_le(in, 8); }
