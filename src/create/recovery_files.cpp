#include "create/recovery_files.h"

#include "common/console.h"
#include "common/file_access.h"
#include "common/paths.h"
#include "common/progress.h"
#include "common/settings.h"
#include "common/test_hook.h"
#include "create/recovery_layout.h"
#include "format/bodies.h"
#include "format/packet.h"

namespace {

int write_or_report(platform::File& file, uint64_t offset, const uint8_t* data, uint64_t length,
                    std::u16string_view name) {
  if (file_write_data(file, static_cast<int64_t>(offset), data, static_cast<size_t>(length)) == 0)
    return 0;
  print_with_path("file_write_data, %s\n", display_path(name));
  return 1;
}

// Creates recovery file `file` and lays it out.
int create_one(std::u16string& name, int repetition_limit, const set_packets& packets,
               const PacketSizes& sizes, uint32_t header, const RecoveryFile& file,
               platform::File& handle, block_slot* slots) {
  reach_step("writing");
  if (!handle.open(name, platform::OpenMode::create_always)) {
    print_system_error();
    print_with_path("cannot create file, %s\n", display_path(name));
    return 1;
  }
  FileShape shape;
  shape.blocks = file.blocks;
  shape.repetition = repetition_count(file.blocks, repetition_limit);
  if (!handle.set_size(static_cast<int64_t>(recovery_file_size(shape, sizes)))) {
    print_system_error();
    return 1;
  }
  for (int32_t j = 0; j < file.blocks; ++j) {
    block_slot& slot = slots[file.first + j];
    slot.offset = block_packet_offset(shape, sizes, j) + header;
    slot.file = file.index;
  }
  for (int32_t k = 1; k <= shape.repetition; ++k) {
    if (write_or_report(handle, common_copy_offset(shape, sizes, k), packets.common,
                        packets.common_length, name) != 0)
      return 1;
  }
  return write_or_report(handle, closing_offset(shape, sizes), packets.closing,
                         packets.closing_length, name);
}

}  // namespace

int create_recovery_files(std::u16string& name, int repetition_limit, int layout,
                          const set_packets& packets, platform::File* files, block_slot* slots) {
  progress_start(0, "create recovery file");
  const RecoverySpread spread = planned_spread(layout);
  const NameWidths widths = name_widths(spread, layout);
  const uint32_t body =
      static_cast<uint32_t>(recovery_block_body_size(settings.slice_size, settings.replace_range));
  PacketSizes sizes;
  sizes.block = packet_size(body);
  sizes.common = packets.common_length;
  sizes.closing = packets.closing_length;
  const uint32_t header = static_cast<uint32_t>(packet_header_size(body));

  progress_pace pace;
  int result = 0;
  walk_recovery_files(spread, [&](const RecoveryFile& file) {
    if (result != 0) return;
    if (pace.update(static_cast<int>(int64_t{file.index} * 100 / spread.files)) != 0) {
      result = 2;
      return;
    }
    recovery_file_name(settings.recovery_path, layout, widths, file, name);
    result =
        create_one(name, repetition_limit, packets, sizes, header, file, files[file.index], slots);
  });
  if (result != 0) return result;
  progress_end();
  return 0;
}

void delete_recovery_files(std::u16string& name, int layout, bool no_index, platform::File* files) {
  if (!no_index) platform::delete_file(settings.recovery_path);
  const RecoverySpread spread = planned_spread(layout);
  const NameWidths widths = name_widths(spread, layout);
  walk_recovery_files(spread, [&](const RecoveryFile& file) {
    platform::File& handle = files[file.index];
    if (!handle.is_open()) return;
    recovery_file_name(settings.recovery_path, layout, widths, file, name);
    handle.close();
    platform::delete_file(name);
  });
}
