// The packets that close every file of a set: the PAR2 container (with
// /p2), the comment (when there is one) and the creator packet.
#pragma once

#include <cstdint>
#include <string_view>
#include "create/create_plan.h"

// Bytes the packet buffer needs at most: the common packets of the set, and
// the closing packets with the given comment (and PAR2 container).
uint64_t common_packets_bound(const create_plan& plan);
uint64_t closing_packets_bound(const create_plan& plan, std::u16string_view comment, bool par2);

// Writes the closing packets at out and returns their length. With par2 the
// container's body is moved from par2_packets (which may lie further on in
// the same buffer, never before its final place) into the container.
uint64_t put_closing_packets(uint8_t* out, uint32_t set_id, std::u16string_view comment, bool par2,
                             const uint8_t* par2_packets, uint64_t par2_length);
