/*
 * Plans one erasure pattern for the block coder and runs it over a memory part. setup builds the
 * plan and per-thread scratch within the budget. start sizes the escape bitmaps and pointer tables
 * and launches the workers. The caller fills the input and output pointers, and solve then splits
 * the part's word columns between the threads.
 */
#include "codec/part_coder.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "codec/block_corrector.h"
#include "codec/try_assign.h"

namespace {

// Columns between two looks at the progress and the stop flag.
constexpr size_t kBandWords = 64 * kLanes;

}  // namespace

// Doubling k + r lets the halving loop stop at the smallest power of two of at least k + r. For k
// + r = 10, twice is 20 and n halves from 65536 down to 16. For exactly 16, twice is 32 and n
// stops at 16.
uint32_t codeword_length(uint32_t source_count, uint32_t recovery_count) {
  const uint32_t twice = 2 * (source_count + recovery_count);
  if (twice != 65536 && twice >= 65535) return 65536;
  uint32_t n = 65536;
  while (n >= twice) n /= 2;
  return n;
}

coding_status part_coder::setup(const coding_pattern& pattern, int threads, simd_level simd,
                                uint32_t memory_budget) {
  kernels_ = &kernels_for(simd);
  escaped_inputs_ = pattern.escaped_inputs;
  const uint32_t inputs = static_cast<uint32_t>(pattern.positions.size());
  const uint32_t erased = static_cast<uint32_t>(pattern.erased.size());
  // The plan's tables stay well below 64 elements per codeword position.
  if (block_plan_build(plan_, pattern.t, pattern.positions.data(), inputs, pattern.erased.data(),
                       erased, pattern.outputs, pattern.syndromes) != 0)
    return memory_failure((uint64_t{1} << pattern.t) * 64 * sizeof(gf_elem));
  const uint64_t per_thread = std::max<uint64_t>(block_scratch_bytes(plan_), 1);
  // Scratch for all threads may take up to a quarter of the budget. With 64 MiB and 1 MiB per
  // thread the limit is 16, which is then clamped to between 1 and the thread count asked for.
  planned_ = static_cast<int>(
      std::clamp<uint64_t>(memory_budget / 4 / per_thread, 1, static_cast<uint64_t>(std::max(threads, 1))));
  try {
    scratch_.clear();
    scratch_.resize(static_cast<size_t>(planned_));
  } catch (const std::bad_alloc&) {
    return memory_failure(static_cast<uint64_t>(planned_) * sizeof(block_scratch));
  }
  for (block_scratch& scratch : scratch_)
    if (block_scratch_alloc(scratch, plan_) != 0) return memory_failure(scratch.bytes);
  return {};
}

size_t part_coder::memory_beside_blocks(size_t part_words) const {
  const size_t maps = size_t{escaped_inputs_} + plan_.outputs;
  // Each escaped input and each output gets one escape bit per word, rounded up to whole 32-bit
  // words. For example, 100 words take 4 words, or 16 bytes, per map.
  const size_t escapes = (part_words + 31) / 32 * sizeof(uint32_t) * maps;
  const size_t pointers = (size_t{plan_.inputs} + escaped_inputs_ + 2 * plan_.outputs) * sizeof(void*);
  return block_plan_bytes(plan_) + scratch_.size() * block_scratch_bytes(plan_) + escapes + pointers;
}

coding_status part_coder::start(size_t part_words) {
  const size_t stride = (part_words + 31) / 32;
  const uint32_t inputs = plan_.inputs, outputs = plan_.outputs;
  if (!try_assign(escapes_, stride * (escaped_inputs_ + outputs), 0u) ||
      !try_assign(inputs_, inputs, static_cast<const uint16_t*>(nullptr)) ||
      !try_assign(input_escapes_, inputs, static_cast<uint32_t*>(nullptr)) ||
      !try_assign(outputs_, outputs, static_cast<uint16_t*>(nullptr)) ||
      !try_assign(output_escapes_, outputs, static_cast<uint32_t*>(nullptr)))
    return memory_failure(memory_beside_blocks(part_words));
  for (uint32_t i = 0; i < escaped_inputs_; ++i)
    input_escapes_[inputs - escaped_inputs_ + i] = escapes_.data() + i * stride;
  for (uint32_t j = 0; j < outputs; ++j)
    output_escapes_[j] = escapes_.data() + (escaped_inputs_ + j) * stride;
  const size_t columns = (part_words + kLanes - 1) / kLanes;
  // There are no more workers than kLanes-wide columns, and a part of one column starts no
  // threads.
  const int count = static_cast<int>(std::min<size_t>(static_cast<size_t>(planned_), columns));
  if (count > 1 && !threads_.start(count)) return coding_failure(coding_fault::worker_thread);
  return {};
}

bool part_coder::solve(size_t words, const std::function<bool(size_t)>& progress,
                       block_corrector* corrector) {
  block_io io;
  io.inputs = inputs_.data();
  io.input_escapes = input_escapes_.data();
  io.outputs = outputs_.data();
  io.output_escapes = output_escapes_.data();

  // Each thread takes a run of whole columns, so that no two share a word
  // of the escape bits.
  const int count = threads_.count();
  std::atomic<bool> stop{false};
  threads_.run([&](int id) {
    size_t begin, end;
    thread_share(words, id, count, kLanes, begin, end);
    block_scratch& scratch = scratch_[static_cast<size_t>(id)];
    // The stop flag is checked once per band of kBandWords words, so a stop ends each thread after
    // its current band.
    for (size_t at = begin; at < end && !stop; at += kBandWords) {
      const size_t band_end = std::min(end, at + kBandWords);
      if (corrector == nullptr) {
        block_solve(plan_, *kernels_, scratch, io, at, band_end);
      } else {
        // With a corrector, each column is evaluated and stored, then handed to the corrector
        // whenever block_evaluate reports nonzero flags.
        for (size_t word = at; word < band_end; word += kLanes) {
          const size_t lanes = std::min(kLanes, band_end - word);
          const uint32_t faulty = block_evaluate(plan_, *kernels_, scratch, io, word, lanes);
          block_store(plan_, *kernels_, scratch, io, word, lanes);
          if (faulty) corrector->correct(id, io, word, faulty);
        }
      }
      // The first thread's share is about 1/count of the part.
      if (id == 0 && progress(std::min(words, (band_end - begin) * static_cast<size_t>(count))))
        stop = true;
    }
  });
  return stop;
}
