#include "codec/encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "codec/part_coder.h"
#include "codec/part_size.h"
#include "codec/replace_value.h"
#include "codec/source_reader.h"
#include "common/console.h"
#include "common/file_access.h"
#include "common/memory_budget.h"
#include "common/progress.h"
#include "common/settings.h"
#include "field/gf.h"
#include "platform/platform.h"

static_assert(std::endian::native == std::endian::little,
              "block words are kept in memory as they lie in the files");

namespace {

// The recovery block packet index and checksum fields in the template.
constexpr uint32_t kChecksumBeforeIndex = 21;
constexpr uint32_t kCoveredBeforeIndex = 5;   // set ID and type precede the index

struct tables_guard {
  ~tables_guard() { gf_tables_free(); }
};

struct free_deleter {
  void operator()(void* p) const { std::free(p); }
};

void put_le16(uint8_t* out, uint16_t v) {
  out[0] = static_cast<uint8_t>(v);
  out[1] = static_cast<uint8_t>(v >> 8);
}

void put_le32(uint8_t* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Writes the coded parts into the recovery files and keeps the checksums.
class recovery_writer {
 public:
  recovery_writer(const encoder_config& config, platform::File* files, block_slot* slots,
                  const part_plan& plan)
      : config_(config), files_(files), slots_(slots), plan_(plan) {}

  int write_part(const slice_part& part, const part_view& view, uint8_t* memory,
                 uint16_t* part_values);

 private:
  uint64_t group_at(uint32_t j, uint32_t group) const {
    return slots_[j].offset + uint64_t{group} * (plan_.group_bytes + 2);
  }
  int write(uint32_t j, uint64_t at, const void* data, size_t bytes, const char* message) {
    if (file_write_data(files_[slots_[j].file], static_cast<int64_t>(at), data, bytes) == 0) return 0;
    print(message, static_cast<int>(j));
    return 1;
  }
  int finish_split_group(uint32_t group, uint8_t* memory);

  const encoder_config& config_;
  platform::File* files_;
  block_slot* slots_;
  const part_plan& plan_;
  std::vector<uint16_t> split_values_;   // each part's value of the current group, part-major
};

int recovery_writer::write_part(const slice_part& part, const part_view& view, uint8_t* memory,
                                uint16_t* part_values) {
  const uint32_t r = config_.recovery_count;
  if (!plan_.split()) {
    for (uint32_t g = 0; g < part.groups; ++g) {
      const uint32_t group = part.first_group + g;
      const uint32_t bytes = group_size(plan_, group);
      for (uint32_t j = 0; j < r; ++j) {
        uint8_t value[2];
        put_le16(value, part_values[g * r + j]);
        const uint16_t* words = view.slots + j * view.stride + g * view.group_words;
        const uint64_t at = group_at(j, group);
        if (write(j, at, value, 2, "file_write_data, replace value %d\n") ||
            write(j, at + 2, words, bytes, "file_write_data, recovery slice %d\n"))
          return 1;
        packet_checksum_update(slots_[j].checksum, value, 2);
        packet_checksum_update(slots_[j].checksum, words, bytes);
      }
    }
    return 0;
  }
  if (part.index_in_group == 0) split_values_.clear();
  split_values_.insert(split_values_.end(), part_values, part_values + r);
  const uint32_t inner = part.offset - part.first_group * plan_.group_bytes;
  for (uint32_t j = 0; j < r; ++j) {
    const uint16_t* words = view.slots + j * view.stride;
    const uint64_t at = group_at(j, part.first_group);
    if (part.index_in_group == 0) {
      uint8_t value[2];
      put_le16(value, part_values[j]);
      if (write(j, at, value, 2, "file_write_data, replace value %d\n") ||
          write(j, at + 2, words, part.bytes, "WriteFile, recovery slice %d\n"))
        return 1;
    } else if (write(j, at + 2 + inner, words, part.bytes, "file_write_data, recovery slice %d\n")) {
      return 1;
    }
  }
  return part.ends_group ? finish_split_group(part.first_group, memory) : 0;
}

// A group written in several parts: read it back, settle one replace value
// for it, and checksum it whole.
int recovery_writer::finish_split_group(uint32_t group, uint8_t* memory) {
  const uint32_t r = config_.recovery_count;
  const uint32_t bytes = group_size(plan_, group);
  const size_t parts = split_values_.size() / r;
  std::vector<uint16_t> values(parts);
  for (uint32_t j = 0; j < r; ++j) {
    const uint64_t at = group_at(j, group);
    if (file_read_data(files_[slots_[j].file], static_cast<int64_t>(at), memory, bytes + 2) != 0) {
      print("file_read_data, recovery slice %d\n", static_cast<int>(j));
      return 1;
    }
    for (size_t i = 0; i < parts; ++i) values[i] = split_values_[i * r + j];
    uint16_t* words = reinterpret_cast<uint16_t*>(memory + 2);
    uint16_t value;
    if (reconcile_split_group(words, bytes / 2, plan_.part_bytes / 2, values.data(), value)) {
      put_le16(memory, value);
      if (write(j, at, memory, bytes + 2, "file_write_data, recovery slice %d\n")) return 1;
    }
    packet_checksum_update(slots_[j].checksum, memory, bytes + 2);
  }
  return 0;
}

int write_headers(const encoder_config& config, const recovery_packet_template& packet,
                  platform::File* files, block_slot* slots) {
  std::vector<uint8_t> header(packet.bytes, packet.bytes + packet.length);
  for (uint32_t j = 0; j < config.recovery_count; ++j) {
    block_slot& slot = slots[j];
    const packet_checksum& sum = slot.checksum;
    uint8_t* field = header.data() + packet.index_at - kChecksumBeforeIndex;
    put_le32(field, sum.crc64b_lo);
    put_le32(field + 4, sum.crc64b_hi);
    put_le32(field + 8, sum.crc64_lo);
    put_le32(field + 12, sum.crc64_hi);
    put_le16(header.data() + packet.index_at, static_cast<uint16_t>(j));
    slot.offset -= 2 + packet.index_at;
    if (file_write_data(files[slot.file], static_cast<int64_t>(slot.offset), header.data(),
                        header.size()) != 0) {
      print("file_write_data, packet header\n");
      return 1;
    }
  }
  return 0;
}

}  // namespace

encoder_config encoder_config_from_settings() {
  encoder_config config;
  config.slice_size = settings.slice_size;
  config.source_count = static_cast<uint32_t>(settings.source_count);
  config.recovery_count = static_cast<uint32_t>(settings.recovery_count);
  config.full_slice_count = static_cast<uint32_t>(settings.full_slice_count);
  config.file_count = static_cast<uint32_t>(settings.file_count);
  config.replace_range = static_cast<uint32_t>(settings.replace_range);
  config.memory_budget = memory_budget();
  config.threads = settings.cpu_count > 1 ? 2 : 1;
  config.simd = best_simd_level();
  config.base_dir = settings.base_dir;
  return config;
}

int encode_recovery_blocks(std::u16string& path, const recovery_packet_template& packet,
                           platform::File* recovery_files, const source_file* files,
                           const source_block* blocks, block_slot* slots) {
  return encode_recovery_blocks(encoder_config_from_settings(), path, packet, recovery_files,
                                files, blocks, slots);
}

int encode_recovery_blocks(const encoder_config& config, std::u16string& path,
                           const recovery_packet_template& packet, platform::File* recovery_files,
                           const source_file* files, const source_block* blocks, block_slot* slots) {
  if (gf_tables_init() != 0) {
    print("noe_init\n");
    return 1;
  }
  tables_guard tables;
  const uint32_t k = config.source_count, r = config.recovery_count;

  // The checksum of each packet starts with set ID, type and block index.
  std::vector<uint8_t> header(packet.bytes, packet.bytes + packet.length);
  for (uint32_t j = 0; j < r; ++j) {
    slots[j].checksum = packet_checksum{};
    put_le16(header.data() + packet.index_at, static_cast<uint16_t>(j));
    packet_checksum_update(slots[j].checksum, header.data() + packet.index_at - kCoveredBeforeIndex,
                           kCoveredBeforeIndex + 2);
    slots[j].offset += 2;
  }

  part_coder coder;
  if (int failed = coder.setup(k, r, config.threads, config.reference, config.simd)) return failed;
  part_plan plan;
  plan.slice_size = config.slice_size;
  plan.group_bytes = 2 * config.replace_range;
  const block_memory_layout layout =
      choose_part_size(config.memory_budget, k, r, config.replace_range, plan,
                       [&](size_t part_words) { return coder.memory_beside_blocks(part_words); });
  std::unique_ptr<uint8_t, free_deleter> allocation(
      static_cast<uint8_t*>(layout.total <= SIZE_MAX ? std::malloc(layout.total) : nullptr));
  if (!allocation) {
    print("malloc, %d\n", static_cast<int>(std::min<uint64_t>(layout.total, 0x7FFFFFFF)));
    return 1;
  }
  uint8_t* memory = allocation.get() + (-reinterpret_cast<uintptr_t>(allocation.get()) & 63);
  uint16_t* values = reinterpret_cast<uint16_t*>(memory + layout.block_bytes);
  if (int failed = coder.start(plan.part_bytes / 2)) return failed;

  // The two threads read half the blocks each; a failure is read again in
  // block order by the first reader alone, which reports the first fault.
  std::u16string second_path;
  source_reader reader(path, config.base_dir, files, config.file_count, blocks, k,
                       config.full_slice_count, config.slice_size);
  source_reader second_reader(second_path, config.base_dir, files, config.file_count, blocks, k,
                              config.full_slice_count, config.slice_size);
  second_reader.set_quiet();
  const uint32_t half = k / 2;
  recovery_writer writer(config, recovery_files, slots, plan);
  progress_pace pace(true);   // the first call looks at the keys at once
  slice_part part;
  while (next_slice_part(plan, part)) {
    int failed[2] = {0, 0};
    coder.run_on_both([&](int id) {
      failed[id] = id == 0 ? reader.read_part(memory, layout.stride, part.offset, part.bytes, 0, half)
                           : second_reader.read_part(memory, layout.stride, part.offset, part.bytes,
                                                     half, k);
    });
    if ((failed[0] || failed[1]) && (failed[0] || reader.read_part(memory, layout.stride,
                                                                    part.offset, part.bytes)))
      return 1;
    part_view view;
    view.slots = reinterpret_cast<uint16_t*>(memory);
    view.stride = layout.stride / 2;
    view.words = part.bytes / 2;
    view.group_words = plan.split() ? view.words : plan.group_bytes / 2;
    view.values = values;
    const uint64_t words_before = part.offset / 2;
    if (int stop = coder.code(view, [&](size_t done) {
          return pace.update(static_cast<int>((words_before + done) * 200 / config.slice_size));
        }))
      return stop;
    if (writer.write_part(part, view, memory, values)) return 1;
  }
  progress_end();
  return write_headers(config, packet, recovery_files, slots);
}
