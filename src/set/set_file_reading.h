// Reading pieces of recovery-set files, whose content and even size may be
// anything: reads that fail are not reported, the readers pass over what
// they could not read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "checksum/crc.h"
#include "platform/platform.h"

// The read buffer that the readers share: three windows of 1 MiB.
inline constexpr size_t kReadBufferBytes = 0x300000;
inline constexpr size_t kReadStep = 0x100000;

// Reads count bytes at offset; what cannot be read (a failure, or the end of
// the file) is zero-filled. True when every byte was read.
bool read_or_zero(platform::File& file, int64_t offset, uint8_t* buffer, size_t count);

// Checks a packet too long for the read buffer by streaming the bytes its
// checksum covers (count bytes from offset): 0 the checksum matches; 1 it
// does not, or the position cannot be set; 2 a read fails.
int check_packet_in_file(platform::File& file, int64_t offset, uint64_t count,
                         const packet_checksum& expected);
