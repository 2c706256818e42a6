// Reading the packets of a recovery set that describe it: the file
// descriptions, the creator and the comment.
#pragma once

#include <cstdint>
#include <string>

#include "common/run_status.h"

struct recovery_set;

// Flags of read_set_packets.
inline constexpr int kSkipLongPackets = 0x01;  // levels 1 and 3: long packets are not checked
inline constexpr int kSanitizeNames = 0x20;    // verify and repair: names must be usable paths

// Scans every PAR file of the set (in list order) byte by byte for packets
// with its set ID, repairing packets with one short burst, and fills its
// file table (allocated, its entries as file_entry's defaults leave them)
// and its name table, which starts empty. Files that cannot be read or hold
// no packet of the set leave the PAR file list. Reading stops once every
// file has an intact description and the creator is known. buffer is the
// shared read buffer. Prints the creator and the comment; with
// kSanitizeNames, also what sanitising the names changed.
run_status read_set_packets(recovery_set& set, uint8_t* buffer, std::string& creator,
                     std::u16string& comment, int flags);
