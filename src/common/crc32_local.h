// Stand-in for the checksum module's CRC-32 until it is part of the build.
#pragma once

#include <cstddef>
#include <cstdint>

uint32_t crc32_update(uint32_t reg, const void* data, size_t length);
