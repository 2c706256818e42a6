// Positioned reads and writes with 64-bit offsets on open files. A refused
// system call prints the system's message (to out where one is taken); the
// caller adds its own message naming the operation and ends its command.
// The files are never closed here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/reporter.h"
#include "platform/platform.h"

// 0; 1 the position cannot be set; 2 the read fails; 3 fewer bytes than asked
// (no message: the caller knows what a short file means).
int file_read_data(platform::File& file, int64_t offset, void* buffer, size_t count,
                   const reporter& out = {});
// 0; 1 the position cannot be set; 2 the write fails (a full disk included).
int file_write_data(platform::File& file, int64_t offset, const void* buffer, size_t count,
                    const reporter& out = {});
// count bytes of value; 0; 1 the position cannot be set; 2 a write fails.
int file_fill_data(platform::File& file, int64_t offset, uint8_t value, int64_t count);
// Copies count bytes; when the source ends early, the piece that hit the end
// is padded with zero bytes, written, and the copy stops there. Source and
// destination may be the same open file (the ranges must not overlap).
// 0; 1 the source position; 2 the destination position; 3 a read; 4 a write.
int file_copy_data(platform::File& source, int64_t source_offset, platform::File& destination,
                   int64_t destination_offset, int64_t count, const reporter& out = {});
// CRC-32 of the bytes from the current position to the end (or to a refused read).
uint32_t file_crc32_rest(platform::File& file);
