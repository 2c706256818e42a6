// Hand-built PAR2 packets for the reader's tests: whole packets with a
// correct MD5 unless a test spoils it, bodies laid out field by field.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "par2/packet_types.h"

namespace par2_test {

using bytes = std::vector<uint8_t>;

par2_hash hash_of(uint8_t fill);
par2_hash md5_of(std::span<const uint8_t> data);

// A packet of the type field given, its length and MD5 filled in. The body
// must be a multiple of 4 bytes for a sound packet; tests of unsound ones
// change the length afterwards and reseal.
bytes packet(const par2_hash& set_id, const par2_hash& type_field, std::span<const uint8_t> body);
bytes packet(const par2_hash& set_id, par2_type type, std::span<const uint8_t> body);
// Recomputes the MD5 after a test changed the packet.
void reseal(bytes& packet);

// Bodies, each field appended little-endian.
struct body {
  bytes data;
  body& u32(uint32_t v);
  body& u64(uint64_t v);
  body& hash(const par2_hash& h);
  body& text(std::string_view s);        // zero-padded to a multiple of 4
  body& utf16(std::u16string_view s);    // little-endian, zero-padded to a multiple of 4
  body& raw(std::span<const uint8_t> b);
};

struct test_file {
  std::string name;
  bytes content;
};

// The bodies the format defines for a file: its ID the MD5 of the
// description's last three fields, as a writer computes it.
body description_body(const test_file& file);
par2_hash file_id(const test_file& file);
// One MD5 and CRC-32 per slice, the last slice padded with zeros.
body checksum_body(const test_file& file, uint64_t slice_size);
// The IDs in the order given: recovery set first, then the others.
body main_body(uint64_t slice_size, std::span<const par2_hash> recovery,
               std::span<const par2_hash> others = {});

bytes concat(std::initializer_list<std::span<const uint8_t>> parts);

// n bytes that differ from run to run of seed but not between runs.
bytes pseudo_random(size_t n, uint32_t seed);

}  // namespace par2_test
