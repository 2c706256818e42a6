/*
 * Sums packet sizes from the plan's slice size, its file count, and each name's current size and
 * UTF-8 length, reading no file content. The closing packets depend only on the comment and the
 * PAR2 length.
 */
#include "create/packet_estimate.h"

#include "common/name_list.h"
#include "create/create_plan.h"
#include "common/text.h"
#include "create/input_files.h"
#include "format/bodies.h"
#include "format/packet.h"
#include "format/par2.h"
#include "platform/platform.h"

namespace {

// The body length is narrowed to 32 bits before the packet's full size is worked out.
uint64_t sized_packet(uint64_t body) { return packet_size(static_cast<uint32_t>(body)); }

}  // namespace

run_status estimate_common_packets(const create_plan& plan, bool par2, CommonPackets& out) {
  const uint32_t files = static_cast<uint32_t>(plan.file_count);
  const uint32_t width = index_width(files);
  out = CommonPackets();
  out.length = sized_packet(main_body_size(plan.slice_size, files));
  out.count = 1;
  const NameList& names = plan.names;
  for (int offset = 0; offset < names.length; offset = next_name(names, offset)) {
    const std::u16string_view name = name_at(names, offset);
    platform::FileInfo info;
    if (input_file_info(plan, name, info) != run_status::ok) return run_status::error;
    // A file that gained content after a plan without slices has none to describe.
    const uint64_t size =
        info.is_directory || plan.slice_size == 0 ? 0 : static_cast<uint64_t>(info.size);
    const size_t name_bytes = utf8_length(name);
    out.length += sized_packet(file_description_body_size(width, size, name_bytes));
    ++out.count;
    // An empty file, a folder, or any file under a plan with slice size 0 gets no slice checksum
    // packet.
    if (size > 0) {
      out.length += sized_packet(slice_checksum_body_size(width, size, plan.slice_size));
      ++out.count;
    }
    if (par2) out.par2_length += par2_file_packets_size(size, name_bytes, plan.slice_size);
  }
  // The set-wide PAR2 packets are added once, after every file's own.
  if (par2) out.par2_length += par2_set_packets_size(files);
  return run_status::ok;
}

uint64_t estimate_closing_packets(std::u16string_view comment, bool par2, uint64_t par2_length) {
  uint64_t length = sized_packet(kCreatorText.size());
  if (!comment.empty()) length += sized_packet(utf8_length(comment));
  if (par2) length += sized_packet(par2_length);
  return length;
}

int32_t closing_packet_count(std::u16string_view comment, bool par2) {
  // The creator packet is always counted, plus one each for a comment and the PAR2 container; for
  // example, a comment with par2 gives 3.
  return 1 + (comment.empty() ? 0 : 1) + (par2 ? 1 : 0);
}
