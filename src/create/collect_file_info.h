// What create learns about each input file before hashing it: its size and
// the CRC-32 of its head, which the Recovery Set ID needs before any packet
// can be written.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/run_status.h"
#include "create/create_plan.h"
#include "set/file_entry.h"

// Fills one record per name of the name table, in its order: size, name
// and head CRC. An error after the message. The sizes must still add up to
// what the plan was made from, else every count of the plan would be wrong.
run_status collect_file_info(const create_plan& plan, file_entry* files);

// CRC-32 of the first 16384 bytes of the file (all of it when shorter);
// false when the file cannot be opened or read.
bool file_hash_16(std::u16string_view path, uint32_t& crc);
