// The common packets: for every input file in index order its file
// description and, with content, its slice checksums, then the Main packet.
// Building them hashes every input file once.
#pragma once

#include <cstdint>

#include "common/run_status.h"
#include "create/create_plan.h"
#include "set/file_entry.h"

// Sorts files by name (from then on the array position is the file index),
// computes the Recovery Set ID, writes the common packets to out (their
// byte length to length) and gives each record its MD5. An error after its
// message, or cancelled.
run_status build_common_packets(const create_plan& plan, uint8_t* out, uint32_t& set_id,
                                file_entry* files, uint64_t& length);
// The same, and the PAR2 packets of the set written to par2 (their byte
// length to par2_length): per file its description and slice checksums,
// then the main and creator packets.
run_status build_common_packets_par2(const create_plan& plan, uint8_t* out, uint32_t& set_id,
                                     uint8_t* par2, uint64_t& par2_length, file_entry* files,
                                     uint64_t& length);
