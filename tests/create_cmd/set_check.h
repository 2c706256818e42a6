// Reading a created set back, independently of the encoder: the recovery
// block packets found in the set's files, and the recovery blocks the
// parity-check equations demand, solved directly modulo 65537.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace create_test {

// The plan as the create command printed it.
struct Plan {
  uint32_t slice_size = 0;
  int32_t source_count = 0;
  int32_t recovery_count = 0;
  uint32_t replace_range = 0;
};
Plan plan_of(const std::string& output);

// One packet of a set's file, with an intact checksum.
struct Packet {
  uint8_t type = 0;
  uint32_t set_id = 0;
  size_t offset = 0;  // of its first byte in the file
  size_t size = 0;    // header and body
  std::string body;
};
// The packets of the file in order.
std::vector<Packet> packets_of(const std::filesystem::path& file);

// Recovery block index -> packet body, from every packet of type 3 with an
// intact checksum in the files; set_ids collects the set IDs seen.
std::map<uint16_t, std::string> recovery_bodies(const std::vector<std::filesystem::path>& files,
                                                std::vector<uint32_t>& set_ids);

// The bodies the recovery blocks must have: the source blocks are the input
// files (relative names, taken in the set's file order), full slices first,
// then the tails packed end to end.
std::vector<std::string> expected_bodies(const std::filesystem::path& base,
                                         std::vector<std::string> names, const Plan& plan);

}  // namespace create_test
