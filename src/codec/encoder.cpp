/*
 * Encodes one slice into recovery block packets and then writes their headers.
 * encode_recovery_blocks seeds each packet's checksum and reads the source blocks part by part
 * into shared slot memory. recovery_coder turns each part into r recovery parts in the same slots,
 * and recovery_writer writes every group's replace value and words into the recovery files,
 * extending the checksums in file order. write_recovery_headers must follow, exactly once, because
 * it needs those checksums and the offsets encoding left.
 */
#include "codec/encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "codec/field_tables.h"
#include "codec/file_io.h"
#include "codec/part_size.h"
#include "codec/recovery_coder.h"
#include "codec/replace_value.h"
#include "codec/source_reader.h"
#include "codec/try_assign.h"
#include "platform/platform.h"

// Group words are written straight from slot memory, so the 16-bit words in memory must already be
// in the files' little-endian order.
static_assert(std::endian::native == std::endian::little,
              "block words are kept in memory as they lie in the files");

namespace {

// The recovery block packet index and checksum fields in the template.
constexpr uint32_t kChecksumBeforeIndex = 21;
// The 16 checksum bytes start 21 bytes before the index, so they end where these 5 bytes begin.
// The checksum covers these 5, the index and all that follows.
constexpr uint32_t kCoveredBeforeIndex = 5;   // set ID and type precede the index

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

  coding_status write_part(const slice_part& part, const part_view& view, uint8_t* memory,
                           uint16_t* part_values);

 private:
  // A group is its 2-byte replace value followed by its words. With group_bytes 1024, group 3
  // therefore starts 3 * 1026 = 3078 bytes after the block's first value, and a shorter last group
  // moves no earlier start.
  uint64_t group_at(uint32_t j, uint32_t group) const {
    return slots_[j].offset + uint64_t{group} * (plan_.group_bytes + 2);
  }
  bool write(uint32_t j, uint64_t at, const void* data, size_t bytes, coding_fault fault,
             coding_status& status) {
    if (write_at(files_[slots_[j].file], at, data, bytes, status)) return true;
    status.fault = fault;
    status.block = j;
    return false;
  }
  coding_status finish_split_group(uint32_t group, uint8_t* memory);

  const encoder_config& config_;
  platform::File* files_;
  block_slot* slots_;
  const part_plan& plan_;
  // Part i's value for block j is at i * r + j, collected over the parts of one split group.
  std::vector<uint16_t> split_values_;   // each part's value of the current group, part-major
};

// When the plan is unsplit, a part holds whole groups, so each value and its words are written and
// checksummed at once. When it is split, every part is coded with its own value: the group's first
// part writes its value as a placeholder, later parts write only words, and the checksum waits for
// finish_split_group.
coding_status recovery_writer::write_part(const slice_part& part, const part_view& view,
                                          uint8_t* memory, uint16_t* part_values) {
  const uint32_t r = config_.recovery_count;
  coding_status status;
  if (!plan_.split()) {
    for (uint32_t g = 0; g < part.groups; ++g) {
      const uint32_t group = part.first_group + g;
      const uint32_t bytes = group_size(plan_, group);
      for (uint32_t j = 0; j < r; ++j) {
        uint8_t value[2];
        put_le16(value, part_values[g * r + j]);
        const uint16_t* words = view.slots + j * view.stride + g * view.group_words;
        const uint64_t at = group_at(j, group);
        if (!write(j, at, value, 2, coding_fault::write_replace_value, status) ||
            !write(j, at + 2, words, bytes, coding_fault::write_recovery, status))
          return status;
        packet_checksum_update(slots_[j].checksum, value, 2);
        packet_checksum_update(slots_[j].checksum, words, bytes);
      }
    }
    return status;
  }
  if (part.index_in_group == 0) split_values_.clear();
  split_values_.insert(split_values_.end(), part_values, part_values + r);
  // This is the part's byte offset inside its group. With group_bytes 4096, a part at slice byte
  // 9216 lies in group 2 at 9216 - 8192 = 1024, so it is written at the group start + 2 + 1024.
  const uint32_t inner = part.offset - part.first_group * plan_.group_bytes;
  for (uint32_t j = 0; j < r; ++j) {
    const uint16_t* words = view.slots + j * view.stride;
    const uint64_t at = group_at(j, part.first_group);
    if (part.index_in_group == 0) {
      uint8_t value[2];
      put_le16(value, part_values[j]);
      if (!write(j, at, value, 2, coding_fault::write_replace_value, status) ||
          !write(j, at + 2, words, part.bytes, coding_fault::write_group_start, status))
        return status;
    } else if (!write(j, at + 2 + inner, words, part.bytes, coding_fault::write_recovery, status)) {
      return status;
    }
  }
  return part.ends_group ? finish_split_group(part.first_group, memory) : status;
}

// A group written in several parts: read it back, settle one replace value
// for it, and checksum it whole.
coding_status recovery_writer::finish_split_group(uint32_t group, uint8_t* memory) {
  const uint32_t r = config_.recovery_count;
  coding_status status;
  const uint32_t bytes = group_size(plan_, group);
  const size_t parts = split_values_.size() / r;
  std::vector<uint16_t> values(parts);
  // Each block's group is read back with its value into the block memory, whose part has already
  // been written out.
  for (uint32_t j = 0; j < r; ++j) {
    const uint64_t at = group_at(j, group);
    if (!read_at(files_[slots_[j].file], at, memory, bytes + 2, status)) {
      status.fault = coding_fault::read_recovery;
      status.block = j;
      return status;
    }
    for (size_t i = 0; i < parts; ++i) values[i] = split_values_[i * r + j];
    uint16_t* words = reinterpret_cast<uint16_t*>(memory + 2);
    uint16_t value;
    // Only when reconcile_split_group returns true are the buffer's value and words written back
    // over the group.
    if (reconcile_split_group(words, bytes / 2, plan_.part_bytes / 2, values.data(), value)) {
      put_le16(memory, value);
      if (!write(j, at, memory, bytes + 2, coding_fault::write_recovery, status)) return status;
    }
    // The buffer now matches the file either way, so the group goes into the checksum once, value
    // first.
    packet_checksum_update(slots_[j].checksum, memory, bytes + 2);
  }
  return status;
}

}  // namespace


coding_status encode_recovery_blocks(const encoder_config& config, const block_spans& sources,
                                     const recovery_packet_template& packet,
                                     platform::File* recovery_files, block_slot* slots,
                                     const coding_progress& progress) {
  field_tables tables;
  if (!tables.ready()) return coding_failure(coding_fault::field_tables);
  const uint32_t k = config.source_count, r = config.recovery_count;

  // The checksum of each packet starts with set ID, type and block index.
  std::vector<uint8_t> header(packet.bytes, packet.bytes + packet.length);
  for (uint32_t j = 0; j < r; ++j) {
    slots[j].checksum = packet_checksum{};
    put_le16(header.data() + packet.index_at, static_cast<uint16_t>(j));
    // This seeds the checksum with the 5 covered bytes and the index, 7 bytes from index_at - 5.
    packet_checksum_update(slots[j].checksum, header.data() + packet.index_at - kCoveredBeforeIndex,
                           kCoveredBeforeIndex + 2);
    // The recorded offset is the body's index field; past it lies group 0's replace value, where
    // group_at counts from.
    slots[j].offset += 2;
  }

  recovery_coder coder;
  coding_status status = coder.setup(k, r, config.threads, config.reference, config.simd,
                                      config.memory_budget);
  if (!status.ok()) return status;
  part_plan plan;
  plan.slice_size = config.slice_size;
  plan.group_bytes = 2 * config.replace_range;
  // The same slots take the k source parts that are read and then hold the r recovery parts the
  // coder leaves there, so max(k, r) slots are laid out.
  const block_memory_layout layout =
      choose_part_size(config.memory_budget, std::max(k, r), r, config.replace_range, plan,
                       [&](size_t part_words) {
                         return coder.memory_beside_blocks(part_words) + k * sizeof(block_read);
                       });
  block_memory allocation;
  if (!allocate_block_memory(layout, allocation)) return memory_failure(layout.total);
  uint8_t* memory = allocation.slots;
  uint16_t* values = reinterpret_cast<uint16_t*>(memory + layout.block_bytes);
  status = coder.start(plan.part_bytes / 2);
  if (!status.ok()) return status;
  std::vector<block_read> reads;
  if (!try_assign(reads, k, block_read{})) return memory_failure(uint64_t{k} * sizeof(block_read));
  for (uint32_t b = 0; b < k; ++b) {
    reads[b].block = b;
    reads[b].slot = memory + b * layout.stride;
  }

  part_reader reader(sources);
  recovery_writer writer(config, recovery_files, slots, plan);
  slice_part part;
  while (next_slice_part(plan, part)) {
    status = reader.read_part(coder.threads(), reads, part.offset, part.bytes);
    if (!status.ok()) return status;
    part_view view;
    view.slots = reinterpret_cast<uint16_t*>(memory);
    // The view counts in 16-bit words, the layout in bytes. A split part is a piece of one group,
    // so it counts as a single group.
    view.stride = layout.stride / 2;
    view.words = part.bytes / 2;
    view.group_words = plan.split() ? view.words : plan.group_bytes / 2;
    view.values = values;
    if (coder.code(view, [&](size_t done) { return progress(slice_percent(plan, part, done)); }))
      return coding_failure(coding_fault::cancelled);
    status = writer.write_part(part, view, memory, values);
    if (!status.ok()) return status;
  }
  return status;
}

coding_status write_recovery_headers(uint32_t recovery_count, const recovery_packet_template& packet,
                                     platform::File* recovery_files, block_slot* slots) {
  std::vector<uint8_t> header(packet.bytes, packet.bytes + packet.length);
  coding_status status;
  for (uint32_t j = 0; j < recovery_count; ++j) {
    block_slot& slot = slots[j];
    const packet_checksum& sum = slot.checksum;
    uint8_t* field = header.data() + packet.index_at - kChecksumBeforeIndex;
    put_le32(field, sum.crc64b_lo);
    put_le32(field + 4, sum.crc64b_hi);
    put_le32(field + 8, sum.crc64_lo);
    put_le32(field + 12, sum.crc64_hi);
    put_le16(header.data() + packet.index_at, static_cast<uint16_t>(j));
    // Encoding left the offset 2 past the body start, which is index_at bytes into the packet.
    // With the body at 1000 and index_at 50, the offset is 1002 and the header goes at 1002 - 52 =
    // 950, where the offset then stays.
    slot.offset -= 2 + packet.index_at;
    if (!write_at(recovery_files[slot.file], slot.offset, header.data(), header.size(), status)) {
      status.fault = coding_fault::write_packet_header;
      status.block = j;
      return status;
    }
  }
  return status;
}
