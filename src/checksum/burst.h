// Repairs that need no recovery data, only the linearity of the CRCs:
// restoring data of up to 8 bytes from its CRC-64, and undoing a short burst
// of corrupted bytes from the difference between computed and expected
// checksums (the syndrome).
//
// The repair functions return 0 when the data already matches, 1 when a
// burst was found and corrected in place (position = first byte changed,
// pattern = the bytes XORed in, zero past the burst), and -1 when no burst
// explains the difference; then the data is left as it was.
#pragma once

#include <cstddef>
#include <cstdint>

#include "checksum/crc.h"

// Slices up to this length are searched for bursts of up to 8 bytes; longer
// ones only for bursts of up to 4, where the test has 64 bits instead of 32
// so that false hits stay rare over so many positions.
inline constexpr size_t kLongBurstThreshold = 262144;

// Writes the count bytes (1 to 8; more counts as 8) whose CRC-64 from 0 is
// (lo, hi): 4 bytes when count <= 4, else 8; bytes past count are 0.
void crc64_restore(uint8_t out[8], uint32_t count, uint32_t lo, uint32_t hi);

int slice_burst_repair(uint8_t* data, size_t length, size_t& position, uint8_t pattern[8],
                       const slice_checksum& expected);
// The same when the window's slice CRC-32 is already known (from the roll):
// computes only the CRC-64 and always searches.
int slice_burst_repair_rolled(uint8_t* data, size_t length, uint32_t window_crc32,
                              size_t& position, uint8_t pattern[8],
                              const slice_checksum& expected);
// data = the bytes a packet checksum covers (set ID, type, body).
int packet_burst_repair(uint8_t* data, size_t length, size_t& position, uint8_t pattern[8],
                        const packet_checksum& expected);

// XORs the pattern into data from position on, within length: applies a
// repair again or, applied a second time, undoes it.
void burst_apply(uint8_t* data, size_t length, size_t position, const uint8_t pattern[8]);
