/*
 * Turns the damaged-data decoder loose on a recovery set. Source blocks not held and recovery
 * blocks not held become the erasure lists. The read and write spans come from build_decoder_spans
 * in damaged mode. The decode runs under the shared progress line, and any failure is reported
 * through report_decoder.
 */
#include "repair/correct_source_blocks.h"

#include <algorithm>
#include <vector>

#include "codec/decoder.h"
#include "coding/coding_run.h"
#include "common/console.h"
#include "repair/decoder_spans.h"
#include "set/recovery_set.h"

run_status correct_source_blocks(recovery_set& set, par_handles& handles) {
  const set_parameters& parameters = set.parameters;
  if (parameters.recovery_count <= 0) return run_status::ok;   // nothing to decode with
  std::vector<uint32_t> lost, missing;
  for (uint32_t b = 0; b < set.blocks.size(); ++b)
    if (!set.blocks[b].state.held()) lost.push_back(b);
  // A recovery number at or past the end of the recovery table counts as missing, so a short table
  // still gives recovery_count entries in all.
  for (uint32_t j = 0; j < uint32_t(parameters.recovery_count); ++j)
    if (j >= set.recovery.size() || !set.recovery[j].state.held()) missing.push_back(j);
  decoder_spans spans;
  if (const run_status built = build_decoder_spans(set, handles, decoder_use::damaged, spans);
      built != run_status::ok)
    return built;
  const coding_config config =
      machine_coding_config(set.run->machine, parameters.slice_size, parameters.source_count,
                            parameters.recovery_count, parameters.replace_range);
  uint64_t failed = 0;
  // The progress callback comes from decode_with_progress. failed is filled by correct_blocks and
  // only read after it returns.
  const coding_status status = decode_with_progress([&](const coding_progress& progress) {
    return correct_blocks(config, lost, missing, spans.sources, spans.destinations, progress, failed);
  });
  // The share line is printed only when the decode as a whole succeeded.
  if (status.ok() && failed > 0) {
    // This is failed * 200 / slice_size, raised to at least 1, so any failure shows as at least
    // 1%. With slice_size 1000, failed 50 gives 10 and failed 2 gives 0, which becomes 1.
    const uint64_t share = std::max<uint64_t>(1, failed * 200 / parameters.slice_size);
    print("Failed to correct %d%% of damaged data.\n", static_cast<int>(share));
  }
  return report_decoder(status, spans, parameters);
}
