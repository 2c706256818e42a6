// The tables of a recovery set as the block decoders see them: where the
// source and recovery blocks are read, where rebuilt source blocks are
// written, and the messages of a decode that failed.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "codec/block_spans.h"
#include "codec/coding_status.h"
#include "common/run_status.h"

struct par_handles;
struct recovery_set;
struct set_parameters;

enum class decoder_use {
  // Only intact data is read; only the slices that are still lost are
  // written.
  intact,
  // Damaged data is read as it is, and every slice but those of complete
  // files may be written with corrected words.
  damaged,
};

struct decoder_spans {
  block_spans sources;        // source blocks 0..k-1, then recovery block j as k + j
  block_spans destinations;   // the k source blocks, into the work files
  // The slice each span of sources and of destinations covers; -1 for the
  // groups of a recovery block.
  std::vector<int32_t> source_slices, destination_slices;
};

// Builds the spans from the tables as the repair command leaves them before
// decoding (every slice's found_at its place in its own file, block states
// from count_source_blocks). An error after "malloc, %d".
run_status build_decoder_spans(const recovery_set& set, par_handles& handles, decoder_use use,
                               decoder_spans& out);

// Runs decode under the progress line "recover slice", with the keys, and
// closes the line when it succeeded.
coding_status decode_with_progress(const std::function<coding_status(const coding_progress&)>& decode);

// Prints why a decode failed; how the decode ended.
run_status report_decoder(const coding_status& status, const decoder_spans& spans,
                          const set_parameters& parameters);
