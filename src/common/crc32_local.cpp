/*
 * Updates a CRC-32 register bit by bit in reflected form; callers supply the initial and final
 * inversion.
 */
#include "common/crc32_local.h"

uint32_t crc32_update(uint32_t reg, const void* data, size_t length) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < length; ++i) {
    reg ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) reg = (reg >> 1) ^ (0xEDB88320u & (0u - (reg & 1)));
  }
  return reg;
}
