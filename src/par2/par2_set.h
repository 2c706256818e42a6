// The PAR2 packets of several recovery files grouped by recovery set ID:
// for each set what its packets say, each fact kept once however often it
// was repeated, and where its recovery blocks lie.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "par2/packet_scan.h"
#include "par2/packets.h"

// A recovery block's data in one of the recovery files read.
struct par2_recovery_block {
  uint32_t file = 0;  // the caller's number of the recovery file
  uint64_t data_offset = 0;
  uint64_t data_length = 0;
};

// How much of a set one recovery file carries.
struct par2_file_share {
  uint64_t packets = 0;
  uint64_t mains = 0;
};

struct par2_set {
  par2_hash set_id{};
  // The first Main packet, unless a later one proves itself by its set ID
  // being the MD5 of its body and the first does not.
  bool has_main = false;
  par2_main main;
  bool main_id_is_body_md5 = false;
  uint64_t main_conflicts = 0;  // Main packets that differ from the one taken
  // By file ID; the first of each kept, those that differ from it counted.
  std::map<par2_hash, par2_file_description> descriptions;
  std::map<par2_hash, par2_slice_checksums> checksums;
  std::map<par2_hash, std::u16string> unicode_names;
  uint64_t file_conflicts = 0;
  // By exponent; the first found of each kept.
  std::map<uint32_t, par2_recovery_block> recovery;
  uint64_t recovery_duplicates = 0;
  std::string creator;  // the first one
  std::set<std::string> ascii_comments;             // each text once
  std::set<par2_unicode_comment> unicode_comments;
  std::array<uint64_t, kPar2TypeCount> packets{};      // intact packets by type, repeats included
  uint64_t rejected = 0;  // intact packets of a used type whose fields were refused
  std::map<uint32_t, par2_file_share> files;  // by the caller's number of the recovery file

  // Packets of types this reader does not use: input slices, recovery slice
  // checksums, the packed forms and other programs' own types.
  uint64_t unused_packets() const;
};

struct par2_collection {
  std::vector<par2_set> sets;  // in the order their first packet was met
  std::map<par2_hash, size_t> by_id;  // into sets
};

// Adds one intact packet found in recovery file `file`.
void par2_add_packet(par2_collection& sets, uint32_t file, const par2_packet_view& packet);
// Scans the recovery file at path and adds its packets; false when it
// cannot be opened or read (what was read before a failure is kept).
bool par2_read_file(par2_collection& sets, uint32_t file, std::u16string_view path,
                    par2_scan_counts& counts);

// The set recovery file `file` belongs to: the one whose Main packets it
// carries, else the one it carries most packets of (the first met on a tie);
// -1 when it carries none. The other sets it holds packets of are foreign to it.
int par2_set_of_file(const par2_collection& sets, uint32_t file);
