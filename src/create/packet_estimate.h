// Sizes of the packets that describe a recovery set, computed from the
// input files' sizes and names alone: the trial command prints the files
// create would write without reading any input file.
#pragma once

#include <cstdint>
#include <string_view>
#include "common/run_status.h"
#include "create/create_plan.h"

struct CommonPackets {
  uint64_t length = 0;       // bytes of all common packets
  int32_t count = 0;         // how many packets they are
  uint64_t par2_length = 0;  // bytes of the PAR2 packets (with /p2), the container's body
};

// The common packets of the input files in the name table: per file its
// file description and, with content, its slice checksums; then the Main
// packet. With par2 also the PAR2 packets. An error after printing the
// message when a file cannot be examined.
run_status estimate_common_packets(const create_plan& plan, bool par2, CommonPackets& out);

// Bytes of the closing packets: the PAR2 container (with par2), the comment
// packet (when there is a comment) and the creator packet.
uint64_t estimate_closing_packets(std::u16string_view comment, bool par2, uint64_t par2_length);
int32_t closing_packet_count(std::u16string_view comment, bool par2);
