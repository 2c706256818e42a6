/*
 * Rebuilds the lost source blocks with the plain decoder. It gathers the lost source blocks and
 * the intact recovery blocks, and select_restore_blocks chooses which of them take part. It then
 * builds decoder spans over the files and marks the blocks left out as not used. Last it runs
 * restore_blocks with progress, with report_decoder reporting the outcome.
 */
#include "repair/restore_source_blocks.h"

#include <algorithm>
#include <vector>

#include "codec/decoder.h"
#include "coding/coding_run.h"
#include "common/console.h"
#include "repair/decoder_spans.h"
#include "set/recovery_set.h"

run_status restore_source_blocks(recovery_set& set, par_handles& handles) {
  const set_parameters& parameters = set.parameters;
  std::vector<uint32_t> lost, intact;
  for (uint32_t b = 0; b < set.blocks.size(); ++b)
    if (!set.blocks[b].state.intact()) lost.push_back(b);
  for (uint32_t j = 0; j < set.recovery.size(); ++j)
    if (set.recovery[j].state.intact()) intact.push_back(j);
  restore_selection selection;
  coding_status status = select_restore_blocks(static_cast<uint32_t>(parameters.source_count),
                                               static_cast<uint32_t>(parameters.full_slice_count),
                                               lost, intact, selection);
  if (status.fault == coding_fault::too_few_blocks) {
    // With 5 lost blocks and 3 intact recovery blocks this prints "Need 2 more block".
    print("Need %d more block\n", static_cast<int>(lost.size() - intact.size()));
    return run_status::error;
  }
  decoder_spans spans;
  // A failed selection is reported before any span is built, with spans still empty.
  if (!status.ok()) return report_decoder(status, spans, parameters);
  if (const run_status built = build_decoder_spans(set, handles, decoder_use::intact, spans);
      built != run_status::ok)
    return built;
  // Surplus packed blocks are rebuilt but not written, and the recovery
  // blocks not read stand as erasures.
  for (size_t i = selection.lost; i < selection.rebuilt.size(); ++i)
    set.blocks[selection.rebuilt[i]].state.not_used = true;
  // std::binary_search relies on selection.recovery being in ascending order.
  for (uint32_t j = 0; j < set.recovery.size(); ++j)
    if (!std::binary_search(selection.recovery.begin(), selection.recovery.end(), j))
      set.recovery[j].state.not_used = true;
  const coding_config config =
      machine_coding_config(set.run->machine, parameters.slice_size, parameters.source_count,
                            parameters.recovery_count, parameters.replace_range);
  status = decode_with_progress([&](const coding_progress& progress) {
    return restore_blocks(config, selection, spans.sources, spans.destinations, progress);
  });
  return report_decoder(status, spans, parameters);
}
