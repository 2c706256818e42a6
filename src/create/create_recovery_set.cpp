#include "create/create_recovery_set.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "checksum/crc.h"
#include "codec/encoder.h"
#include "coding/coding_run.h"
#include "common/console.h"
#include "common/file_access.h"
#include "common/paths.h"
#include "common/progress.h"
#include "common/test_hook.h"
#include "create/closing_packets.h"
#include "create/collect_file_info.h"
#include "create/common_packets.h"
#include "create/create_plan.h"
#include "create/existing_set.h"
#include "create/input_files.h"
#include "create/new_set_files.h"
#include "create/recovery_files.h"
#include "create/source_map.h"
#include "create/split_files.h"
#include "format/bodies.h"
#include "format/packet.h"
#include "platform/platform.h"

namespace {

struct FreeBytes {
  void operator()(uint8_t* p) const { std::free(p); }
};
using Bytes = std::unique_ptr<uint8_t, FreeBytes>;

// count records, or none after "malloc, %d\n" (or calloc) with the bytes asked for.
template <typename T>
std::unique_ptr<T[]> allocate(size_t count, const char* message) {
  std::unique_ptr<T[]> records(new (std::nothrow) T[count > 0 ? count : 1]());
  if (!records) print(message, static_cast<int>(count * sizeof(T)));
  return records;
}

// The common packets followed by the closing packets, as every file of the
// set carries them.
struct PacketBuffer {
  Bytes bytes;
  uint64_t common = 0;
  uint64_t closing = 0;
  uint32_t set_id = 0;
};

// Hashes the input files and builds the packets.
run_status build_packets(const create_plan& plan, std::u16string_view comment, bool par2,
                         file_entry* files, PacketBuffer& out) {
  const uint64_t common_room = common_packets_bound(plan);
  const uint64_t total = common_room + closing_packets_bound(plan, comment, par2);
  out.bytes.reset(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(total))));
  if (!out.bytes) {
    print("malloc, %d\n", static_cast<int>(total));
    return run_status::error;
  }
  uint8_t* buffer = out.bytes.get();
  // The PAR2 packets are built beyond any place the common packets can
  // reach, with room for the container's header before them.
  uint8_t* par2_packets = buffer + common_room + kPacketFixedSize + 5;
  uint64_t par2_length = 0;
  const run_status built = par2 ? build_common_packets_par2(plan, buffer, out.set_id, par2_packets,
                                                            par2_length, files, out.common)
                                : build_common_packets(plan, buffer, out.set_id, files, out.common);
  if (built != run_status::ok) return built;
  out.closing = put_closing_packets(buffer + out.common, out.set_id, comment, par2, par2_packets,
                                    par2_length);
  const uint64_t exact = out.common + out.closing;
  uint8_t* shrunk = static_cast<uint8_t*>(std::realloc(buffer, static_cast<size_t>(exact)));
  if (shrunk == nullptr) {
    print("realloc, %d\n", static_cast<int>(exact));
    return run_status::error;
  }
  out.bytes.release();
  out.bytes.reset(shrunk);
  return run_status::ok;
}

// Writes the index file: the closing packets first, at the end, so that
// the file keeps ending with a creator packet.
run_status write_index_file(const create_plan& plan, const PacketBuffer& packets,
                            platform::File& index) {
  const uint8_t* bytes = packets.bytes.get();
  if (file_write_data(index, static_cast<int64_t>(packets.common), bytes + packets.common,
                      static_cast<size_t>(packets.closing)) != 0 ||
      file_write_data(index, 0, bytes, static_cast<size_t>(packets.common)) != 0) {
    print_with_path("file_write_data, %s\n", display_path(plan.run->recovery_path));
    return run_status::error;
  }
  return run_status::ok;
}

// The header of every recovery block packet up to its index field; the
// encoder fills index and checksum.
struct PacketTemplate {
  uint8_t bytes[kPacketFixedSize + 5 + 2] = {};
  recovery_packet_template record;
};

void build_template(const create_plan& plan, uint32_t set_id, PacketTemplate& out) {
  const uint32_t body =
      static_cast<uint32_t>(recovery_block_body_size(plan.slice_size, plan.replace_range));
  const size_t header = put_packet(out.bytes, set_id, packet_recovery_block, body, nullptr);
  out.record.bytes = out.bytes;
  out.record.index_at = static_cast<uint32_t>(header);
  out.record.length = static_cast<uint32_t>(header + 2);
}

// Prints what stopped the encoder as the create command words it.
run_status report_encoder(const coding_status& status, const block_spans& sources) {
  return report_coding_status(status, sources, nullptr, [](const coding_status& failed) {
    const int number = static_cast<int>(failed.block);
    switch (failed.fault) {
      case coding_fault::read_block:
        print("file_read_data, source block %d\n", number);
        break;
      case coding_fault::write_replace_value:
        print("file_write_data, replace value %d\n", number);
        break;
      case coding_fault::write_group_start:
        print("WriteFile, recovery slice %d\n", number);
        break;
      case coding_fault::write_recovery:
        print("file_write_data, recovery slice %d\n", number);
        break;
      case coding_fault::read_recovery:
        print("file_read_data, recovery slice %d\n", number);
        break;
      case coding_fault::write_packet_header:
        print("file_write_data, packet header\n");
        break;
      default:
        break;
    }
  });
}

// The encoder on the plan, paced progress and the keys; the packet
// headers once the progress line is closed.
run_status run_encoder(const create_plan& plan, const recovery_packet_template& packet,
                const block_spans& sources, platform::File* recovery_files, block_slot* slots) {
  encoder_config config;
  static_cast<coding_config&>(config) =
      machine_coding_config(plan.run->machine, plan.slice_size, plan.source_count,
                            plan.recovery_count, plan.replace_range);
  progress_pace pace(true);   // the first call looks at the keys at once
  reach_step("encoding");
  coding_status status = encode_recovery_blocks(
      config, sources, packet, recovery_files, slots,
      [&](int percent) { return pace.update(percent) != run_status::ok; });
  if (status.ok()) {
    progress_end();
    status = write_recovery_headers(config.recovery_count, packet, recovery_files, slots);
  }
  return report_encoder(status, sources);
}

// The recovery blocks: files, source block map, encoder.
run_status make_recovery_blocks(const create_plan& plan, PacketBuffer& packets,
                                const file_entry* files, new_set_files& output) {
  std::unique_ptr<block_slot[]> slots =
      allocate<block_slot>(static_cast<size_t>(plan.recovery_count), "malloc, %d\n");
  if (!slots) return run_status::error;
  set_packets laid;
  laid.common = packets.bytes.get();
  laid.common_length = packets.common;
  laid.closing = packets.bytes.get() + packets.common;
  laid.closing_length = packets.closing;
  if (const run_status created = create_recovery_files(plan, laid, output, slots.get());
      created != run_status::ok)
    return created;
  PacketTemplate packet;
  build_template(plan, packets.set_id, packet);
  packets.bytes.reset();

  block_spans sources;
  {
    std::unique_ptr<source_block[]> map =
        allocate<source_block>(static_cast<size_t>(plan.source_count), "malloc, %d\n");
    if (!map) return run_status::error;
    map_source_blocks(plan, map.get(), files);
    if (source_block_spans(plan, map.get(), files, sources) != run_status::ok)
      return run_status::error;
  }
  progress_start(0, "create recovery slice");
  return run_encoder(plan, packet.record, sources, output.recovery_files(), slots.get());
}

run_status split_files(const create_plan& plan, const file_entry* files) {
  split_stop stop;
  const run_status result = split_input_files(plan, files, stop);
  if (result != run_status::ok) remove_split_files(plan, files, stop);
  return result;
}

}  // namespace

run_status create_recovery_set(const create_plan& plan, std::u16string_view comment) {
  crc_tables_init();
  // Every file of the set is written under a name of this run and moved
  // into place at the end; from here on any way out removes them.
  new_set_files output(plan);
  set_lock lock;
  if (output.claim(lock) != run_status::ok) return run_status::error;
  std::unique_ptr<file_entry[]> files =
      allocate<file_entry>(static_cast<size_t>(plan.file_count), "malloc, %d\n");
  if (!files) return run_status::error;
  if (collect_file_info(plan, files.get()) != run_status::ok) return run_status::error;

  PacketBuffer packets;
  if (const run_status built = build_packets(plan, comment, plan.options.par2, files.get(), packets);
      built != run_status::ok)
    return built;

  print("\n");
  progress_start(0, "create index file");
  if (plan.options.no_index) {
    print("skip\n");
  } else {
    if (write_index_file(plan, packets, output.index()) != run_status::ok)
      return run_status::error;
    progress_end();
  }
  if (plan.recovery_count > 0) {
    if (const run_status made = make_recovery_blocks(plan, packets, files.get(), output);
        made != run_status::ok)
      return made;
  }
  if (output.install(lock) != run_status::ok) return run_status::error;
  // The old set's other recovery files go while the set is still held.
  if (plan.options.replace_set && remove_replaced_files(plan) != run_status::ok)
    return run_status::error;
  if (plan.split_size != 0) {
    if (const run_status split = split_files(plan, files.get()); split != run_status::ok)
      return split;
  }
  print("\nCreated successfully\n");
  return run_status::ok;
}
