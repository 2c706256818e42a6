// Reading the packets of a recovery set that describe it: the file
// descriptions, the creator and the comment.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "verify/file_table.h"
#include "verify/par_files.h"

// Flags of read_set_packets.
inline constexpr int kSkipLongPackets = 0x01;  // levels 1 and 3: long packets are not checked
inline constexpr int kSanitizeNames = 0x20;    // verify and repair: names must be usable paths

// Scans every PAR file (in list order) byte by byte for packets of the set
// set_id, repairing packets with one short burst, and fills the file table
// (its entries as file_entry's defaults leave them) and the name table of
// the run settings, which starts empty. Files that cannot be read or hold
// no packet of the set leave the list. Reading stops once every file has an
// intact description and the creator is known. Prints the creator and the
// comment; with kSanitizeNames, also what sanitising the names changed.
// 0, 1 error (message printed), 2 cancelled.
int read_set_packets(std::string& creator, uint8_t* buffer, std::u16string& comment,
                     uint32_t set_id, int flags, std::span<file_entry> files, ParFileList& par);
