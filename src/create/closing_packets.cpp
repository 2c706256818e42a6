/*
 * Sizes and writes the packets that end a recovery file: an optional par2 packet holding bytes the
 * caller gives, an optional comment in UTF-8, and always the creator text. The two bound functions
 * give byte counts used as upper bounds; put_closing_packets writes the packets back to back into
 * out and returns the bytes written.
 */
#include "create/closing_packets.h"

#include <cstring>
#include <string>

#include "common/text.h"
#include "create/create_plan.h"
#include "format/bodies.h"
#include "format/packet.h"

uint64_t common_packets_bound(const create_plan& plan) {
  return 12 * uint64_t(plan.slice_count) + 96 * uint64_t(plan.file_count) +
         3 * uint64_t(plan.names.length) + 39;
}

uint64_t closing_packets_bound(const create_plan& plan, std::u16string_view comment, bool par2) {
  uint64_t bound = 27 + 1 + kCreatorText.size();
  // Three bytes per UTF-16 unit covers UTF-8: a BMP character takes at most 3, and a pair takes 4
  // for its 2 units.
  if (!comment.empty()) bound += 29 + 3 * uint64_t(comment.size());
  if (par2)
    bound += 219 * uint64_t(plan.file_count) + 3 * uint64_t(plan.names.length) +
             20 * uint64_t(plan.slice_count) + 182;
  return bound;
}

namespace {

// The packet with the body that lies (or is copied) right behind its header.
uint64_t put_with_body(uint8_t* out, uint32_t set_id, uint8_t type, const void* body,
                       uint64_t length) {
  const uint32_t body_length = static_cast<uint32_t>(length);
  uint8_t* place = out + packet_header_size(body_length);
  // memmove, because the body may already lie partly or wholly at its place behind the header.
  if (length > 0) std::memmove(place, body, length);
  put_packet(out, set_id, type, body_length, place);
  return packet_size(body_length);
}

}  // namespace

uint64_t put_closing_packets(uint8_t* out, uint32_t set_id, std::u16string_view comment, bool par2,
                             const uint8_t* par2_packets, uint64_t par2_length) {
  uint64_t length = 0;
  if (par2) length += put_with_body(out, set_id, packet_par2, par2_packets, par2_length);
  if (!comment.empty()) {
    std::string utf8;
    to_utf8(comment, utf8);
    length += put_with_body(out + length, set_id, packet_comment, utf8.data(), utf8.size());
  }
  // The creator packet always comes last.
  length +=
      put_with_body(out + length, set_id, packet_creator, kCreatorText.data(), kCreatorText.size());
  return length;
}
