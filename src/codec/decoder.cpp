#include "codec/decoder.h"

#include <algorithm>
#include <bit>
#include <new>

#include "codec/block_corrector.h"
#include "codec/block_writer.h"
#include "codec/field_tables.h"
#include "codec/part_coder.h"
#include "codec/part_size.h"
#include "codec/source_reader.h"
#include "codec/try_assign.h"

namespace {

// What a source block is to the coder: one of its inputs (the index), or
// neither input nor output, or rebuilt.
constexpr uint32_t kNotRead = UINT32_MAX;
constexpr uint32_t kRebuilt = UINT32_MAX - 1;

// How a decode holds its blocks: source block b in slot b, the recovery
// blocks it reads in the slots given; the coder's inputs are the given
// source blocks, then those recovery blocks (with escape bits); its outputs
// the rebuilt source blocks, written in place in their slots.
struct decode_layout {
  coding_pattern pattern;
  uint32_t held = 0;                   // slots
  std::vector<uint32_t> input_block;   // per input: its block in the sources' span list
  std::vector<uint32_t> input_slot;
  std::vector<uint32_t> rebuilt;       // per output: its source block
};

// The layout for the erased source blocks (outputs: the first `outputs` of
// them) and the recovery blocks read, into the slots given; every other
// recovery block is erased.
void lay_out(const coding_config& config, const std::vector<uint32_t>& erased_sources,
             uint32_t outputs, const std::vector<uint32_t>& read_recovery,
             const std::vector<uint32_t>& read_slots, uint32_t held, decode_layout& layout) {
  const uint32_t k = config.source_count, r = config.recovery_count;
  const uint32_t length = codeword_length(k, r);
  coding_pattern& pattern = layout.pattern;
  pattern.t = std::countr_zero(length);
  std::vector<uint8_t> erased(k, 0), read(r, 0);
  for (uint32_t b : erased_sources) erased[b] = 1;
  for (uint32_t j : read_recovery) read[j] = 1;
  for (uint32_t b = 0; b < k; ++b) {
    if (erased[b]) continue;
    pattern.positions.push_back(b);
    layout.input_block.push_back(b);
    layout.input_slot.push_back(b);
  }
  for (size_t i = 0; i < read_recovery.size(); ++i) {
    pattern.positions.push_back(length - r + read_recovery[i]);
    layout.input_block.push_back(k + read_recovery[i]);
    layout.input_slot.push_back(read_slots[i]);
  }
  pattern.erased = erased_sources;
  for (uint32_t j = 0; j < r; ++j)
    if (!read[j]) pattern.erased.push_back(length - r + j);
  pattern.outputs = outputs;
  pattern.syndromes = r;
  pattern.escaped_inputs = static_cast<uint32_t>(read_recovery.size());
  layout.rebuilt.assign(erased_sources.begin(), erased_sources.begin() + outputs);
  layout.held = held;
}

// Reads, decodes and writes the slice part by part.
coding_status run_decode(const coding_config& config, const decode_layout& layout,
                         const block_spans& sources, const block_spans& destinations,
                         const coding_progress& progress, block_corrector* corrector) {
  field_tables tables;
  if (!tables.ready()) return coding_failure(coding_fault::field_tables);
  const uint32_t k = config.source_count;
  const uint32_t inputs = static_cast<uint32_t>(layout.input_block.size());
  part_coder coder;
  coding_status status =
      coder.setup(layout.pattern, config.threads, config.simd, config.memory_budget);
  if (status.ok() && corrector) status = corrector->setup(layout.pattern, coder.planned_threads());
  if (!status.ok()) return status;

  std::vector<block_read> reads;
  std::vector<uint32_t> source_role;
  if (!try_assign(reads, inputs, block_read{}) || !try_assign(source_role, k, kNotRead))
    return memory_failure(size_t{inputs} * sizeof(block_read) + size_t{k} * sizeof(uint32_t));
  part_plan plan;
  plan.slice_size = config.slice_size;
  plan.group_bytes = 2 * config.replace_range;
  const block_memory_layout memory_layout = choose_part_size(
      config.memory_budget, layout.held, 0, config.replace_range, plan, [&](size_t part_words) {
        return coder.memory_beside_blocks(part_words) + (corrector ? corrector->memory() : 0) +
               reads.size() * sizeof(block_read) + source_role.size() * sizeof(uint32_t);
      });
  block_memory memory;
  if (!allocate_block_memory(memory_layout, memory)) return memory_failure(memory_layout.total);
  status = coder.start(plan.part_bytes / 2);
  if (!status.ok()) return status;

  const auto slot = [&](uint32_t s) { return memory.slots + size_t{s} * memory_layout.stride; };
  for (uint32_t i = 0; i < inputs; ++i) {
    uint8_t* at = slot(layout.input_slot[i]);
    const bool recovery = layout.input_block[i] >= k;
    reads[i] = {layout.input_block[i], at, recovery ? coder.input_escapes(i) : nullptr};
    coder.input(i) = reinterpret_cast<const uint16_t*>(at);
    if (!recovery) {
      source_role[layout.input_block[i]] = i;
      if (corrector) corrector->set_target(i, reinterpret_cast<uint16_t*>(at));
    }
  }
  for (uint32_t j = 0; j < layout.rebuilt.size(); ++j) {
    coder.output(j) = reinterpret_cast<uint16_t*>(slot(layout.rebuilt[j]));
    source_role[layout.rebuilt[j]] = kRebuilt;
  }

  part_reader reader(sources);
  block_writer writer(destinations);
  slice_part part;
  while (next_slice_part(plan, part)) {
    status = reader.read_part(coder.threads(), reads, part.offset, part.bytes);
    if (!status.ok()) return status;
    if (corrector) corrector->begin_part();
    if (coder.solve(
            part.bytes / 2, [&](size_t done) { return progress(slice_percent(plan, part, done)); },
            corrector))
      return coding_failure(coding_fault::cancelled);
    // In block order: the rebuilt blocks, and those with corrected words.
    for (uint32_t b = 0; b < k; ++b) {
      const uint32_t role = source_role[b];
      const bool corrected = role < kRebuilt && corrector && corrector->corrected(role);
      if (role != kRebuilt && !corrected) continue;
      status = writer.write_part(b, slot(b), part.offset, part.bytes);
      if (!status.ok()) return status;
    }
  }
  return status;
}

}  // namespace

coding_status select_restore_blocks(uint32_t source_count, uint32_t full_slice_count,
                                    const std::vector<uint32_t>& lost,
                                    const std::vector<uint32_t>& intact,
                                    restore_selection& selection) {
  if (intact.size() < lost.size()) return coding_failure(coding_fault::too_few_blocks);
  try {
    std::vector<uint8_t> is_lost(source_count, 0);
    for (uint32_t b : lost) is_lost[b] = 1;
    selection.rebuilt = lost;
    selection.lost = static_cast<uint32_t>(lost.size());
    for (uint32_t b = source_count; b-- > full_slice_count && selection.rebuilt.size() < intact.size();)
      if (!is_lost[b]) selection.rebuilt.push_back(b);
    selection.recovery.assign(intact.begin(), intact.begin() + selection.rebuilt.size());
  } catch (const std::bad_alloc&) {
    return memory_failure(uint64_t{source_count} + 8 * uint64_t{intact.size()});
  }
  return {};
}

coding_status restore_blocks(const coding_config& config, const restore_selection& selection,
                             const block_spans& sources, const block_spans& destinations,
                             const coding_progress& progress) {
  if (selection.recovery.size() < selection.rebuilt.size())
    return coding_failure(coding_fault::too_few_blocks);
  if (selection.lost == 0) return {};
  decode_layout layout;
  try {
    // Each recovery block read goes into the slot of the block it rebuilds.
    lay_out(config, selection.rebuilt, selection.lost, selection.recovery, selection.rebuilt,
            config.source_count, layout);
  } catch (const std::bad_alloc&) {
    return memory_failure(uint64_t{config.source_count + config.recovery_count} * 24);
  }
  return run_decode(config, layout, sources, destinations, progress, nullptr);
}

coding_status correct_blocks(const coding_config& config, const std::vector<uint32_t>& lost,
                             const std::vector<uint32_t>& missing, const block_spans& sources,
                             const block_spans& destinations, const coding_progress& progress,
                             uint64_t& failed_words) {
  failed_words = 0;
  const uint32_t k = config.source_count, r = config.recovery_count;
  // More erasures than syndromes: no word position can be decoded.
  if (lost.size() + missing.size() > r) {
    failed_words = config.slice_size / 2;
    return {};
  }
  decode_layout layout;
  try {
    // The recovery blocks read go into slots of their own after the sources.
    std::vector<uint32_t> present, slots;
    for (uint32_t j = 0, m = 0; j < r; ++j) {
      if (m < missing.size() && missing[m] == j) {
        ++m;
        continue;
      }
      slots.push_back(k + static_cast<uint32_t>(present.size()));
      present.push_back(j);
    }
    lay_out(config, lost, static_cast<uint32_t>(lost.size()), present, slots,
            k + static_cast<uint32_t>(present.size()), layout);
  } catch (const std::bad_alloc&) {
    return memory_failure(uint64_t{k + r} * 24);
  }
  block_corrector corrector;
  const coding_status status = run_decode(config, layout, sources, destinations, progress, &corrector);
  failed_words = corrector.failed_words();
  return status;
}
