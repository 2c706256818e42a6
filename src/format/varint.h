// Variable-length integers: 7-bit groups, most significant first, bit 7 set
// on every byte but the last, no leading empty groups (0 is 0x00, 128 is
// 0x81 0x00).
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes a writer needs at most.
inline constexpr size_t kVarint32MaxBytes = 5;
inline constexpr size_t kVarint64MaxBytes = 10;
// Bytes a reader takes at most: a 32-bit reader accepts values below 2^28,
// a 64-bit reader values below 2^63.
inline constexpr size_t kVarint32ReadLimit = 4;
inline constexpr size_t kVarint64ReadLimit = 9;

// Write the value and return its byte count.
size_t put_varint32(uint8_t* out, uint32_t value);
size_t put_varint64(uint8_t* out, uint64_t value);
size_t varint32_size(uint32_t value);
size_t varint64_size(uint64_t value);

// Read one varint from at most `available` bytes and return the bytes used.
// 0 means malformed: no final byte (bit 7 clear) within the reader's limit
// or within the available bytes; value is then left unchanged.
size_t get_varint32(const uint8_t* data, size_t available, uint32_t& value);
size_t get_varint64(const uint8_t* data, size_t available, uint64_t& value);
