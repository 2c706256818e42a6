/*
 * Creates each planned recovery file at its final length and records where the encoder must later
 * write each recovery block body. create_recovery_files derives the packet sizes once, then walks
 * the files in order. Before each file it updates progress, then passes the file to create_one,
 * which writes the closing packets and every common-packet copy at layout offsets and fills the
 * shared slot array.
 */
#include "create/recovery_files.h"

#include "common/console.h"
#include "common/file_access.h"
#include "common/paths.h"
#include "common/progress.h"
#include "create/create_plan.h"
#include "common/test_hook.h"
#include "create/recovery_layout.h"
#include "format/bodies.h"
#include "format/packet.h"

namespace {

// Only a 0 result from file_write_data counts as success; otherwise the display path is printed
// and error returned.
run_status write_or_report(platform::File& file, uint64_t offset, const uint8_t* data,
                           uint64_t length, std::u16string_view name) {
  if (file_write_data(file, static_cast<int64_t>(offset), data, static_cast<size_t>(length)) == 0)
    return run_status::ok;
  print_with_path("file_write_data, %s\n", display_path(name));
  return run_status::error;
}

// Creates recovery file `file` and lays it out.
run_status create_one(new_set_files& output, int repetition_limit, const set_packets& packets,
                      const PacketSizes& sizes, uint32_t header, const RecoveryFile& file,
                      block_slot* slots) {
  reach_step("writing");
  platform::File* handle = output.make_recovery_file(file.index);
  if (handle == nullptr) return run_status::error;
  const std::u16string& name = output.recovery_path(file.index);
  FileShape shape;
  shape.blocks = file.blocks;
  shape.repetition = repetition_count(file.blocks, repetition_limit);
  // The closing packets first, at the end, give the file its full size:
  // it keeps ending with a creator packet, which tells a killed run's file
  // from a user's.
  if (write_or_report(*handle, closing_offset(shape, sizes), packets.closing,
                      packets.closing_length, name) != run_status::ok)
    return run_status::error;
  // Slots are indexed by set-wide recovery block, so file.first places this file's block j.
  for (int32_t j = 0; j < file.blocks; ++j) {
    block_slot& slot = slots[file.first + j];
    // Adding the header size points the slot at the packet body rather than the packet start.
    slot.offset = block_packet_offset(shape, sizes, j) + header;
    slot.file = file.index;
  }
  for (int32_t k = 1; k <= shape.repetition; ++k) {
    if (write_or_report(*handle, common_copy_offset(shape, sizes, k), packets.common,
                        packets.common_length, name) != run_status::ok)
      return run_status::error;
  }
  return run_status::ok;
}

}  // namespace

run_status create_recovery_files(const create_plan& plan, const set_packets& packets,
                                 new_set_files& output, block_slot* slots) {
  progress_start(0, "create recovery file");
  const RecoverySpread spread = planned_spread(plan);
  const uint32_t body =
      static_cast<uint32_t>(recovery_block_body_size(plan.slice_size, plan.replace_range));
  PacketSizes sizes;
  sizes.block = packet_size(body);
  sizes.common = packets.common_length;
  sizes.closing = packets.closing_length;
  const uint32_t header = static_cast<uint32_t>(packet_header_size(body));

  progress_pace pace;
  run_status result = run_status::ok;
  walk_recovery_files(spread, [&](const RecoveryFile& file) {
    // The walk cannot be stopped early, so after a failure or cancel each later file is skipped
    // and the first bad status is kept.
    if (result != run_status::ok) return;
    // For example, 3 files give 0, 33 and 66 percent.
    const int percent = static_cast<int>(int64_t{file.index} * 100 / spread.files);
    result = pace.update(percent);
    if (result != run_status::ok) return;
    result = create_one(output, plan.options.repetition_limit, packets, sizes, header, file, slots);
  });
  // progress_end runs only on success.
  if (result != run_status::ok) return result;
  progress_end();
  return run_status::ok;
}
