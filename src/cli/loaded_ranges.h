// The parts of an executable file that its loader maps: the contents of the
// ELF load segments (without the ELF header, whose section-table fields
// change when the file is stripped) or of the PE sections that are not
// discardable. Stripping leaves these bytes as they are, so the self-test's
// checksum covers the program's code and data and survives a strip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct byte_range {
  size_t offset = 0;
  size_t length = 0;
};

// The ranges in file order, without overlaps; false when the image is no
// little-endian ELF or PE file, or a range lies outside it.
bool loaded_ranges(std::span<const uint8_t> image, std::vector<byte_range>& out);
