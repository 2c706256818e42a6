#include "codec/part_coder.h"

#include <algorithm>
#include <atomic>

#include "codec/block_corrector.h"
#include "codec/try_assign.h"

namespace {

// Columns between two looks at the progress and the stop flag.
constexpr size_t kBandWords = 64 * kLanes;

}  // namespace

uint32_t codeword_length(uint32_t source_count, uint32_t recovery_count) {
  const uint32_t twice = 2 * (source_count + recovery_count);
  if (twice != 65536 && twice >= 65535) return 65536;
  uint32_t n = 65536;
  while (n >= twice) n /= 2;
  return n;
}

coding_status part_coder::setup(const coding_pattern& pattern, int threads, simd_level simd) {
  threads_ = threads > 1 ? 2 : 1;
  kernels_ = &kernels_for(simd);
  escaped_inputs_ = pattern.escaped_inputs;
  const uint32_t inputs = static_cast<uint32_t>(pattern.positions.size());
  const uint32_t erased = static_cast<uint32_t>(pattern.erased.size());
  // The plan's tables stay well below 64 elements per codeword position.
  if (block_plan_build(plan_, pattern.t, pattern.positions.data(), inputs, pattern.erased.data(),
                       erased, pattern.outputs, pattern.syndromes) != 0)
    return memory_failure((uint64_t{1} << pattern.t) * 64 * sizeof(gf_elem));
  for (int i = 0; i < threads_; ++i)
    if (block_scratch_alloc(scratch_[i], plan_) != 0) return memory_failure(scratch_[i].bytes);
  return {};
}

size_t part_coder::memory_beside_blocks(size_t part_words) const {
  const size_t maps = size_t{escaped_inputs_} + plan_.outputs;
  const size_t escapes = (part_words + 31) / 32 * sizeof(uint32_t) * maps;
  const size_t pointers = (size_t{plan_.inputs} + escaped_inputs_ + 2 * plan_.outputs) * sizeof(void*);
  return block_plan_bytes(plan_) + scratch_[0].bytes + scratch_[1].bytes + escapes + pointers;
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
  if (threads_ > 1 && part_words > 1 && !worker_.start())
    return coding_failure(coding_fault::worker_thread);
  return {};
}

bool part_coder::solve(size_t words, const std::function<bool(size_t)>& progress,
                       block_corrector* corrector) {
  const bool two = worker_.running();
  block_io io;
  io.inputs = inputs_.data();
  io.input_escapes = input_escapes_.data();
  io.outputs = outputs_.data();
  io.output_escapes = output_escapes_.data();

  // The columns split in two halves at a multiple of 32 words, so that the
  // threads never share a word of the escape bits.
  const size_t half = two ? (words / 2 + kLanes - 1) / kLanes * kLanes : words;
  std::atomic<bool> stop{false};
  worker_.run([&](int id) {
    const size_t begin = id == 0 ? 0 : std::min(half, words);
    const size_t end = id == 0 ? std::min(half, words) : words;
    const int thread = two ? id : 0;
    block_scratch& scratch = scratch_[thread];
    for (size_t at = begin; at < end && !stop; at += kBandWords) {
      const size_t band_end = std::min(end, at + kBandWords);
      if (corrector == nullptr) {
        block_solve(plan_, *kernels_, scratch, io, at, band_end);
      } else {
        for (size_t word = at; word < band_end; word += kLanes) {
          const size_t lanes = std::min(kLanes, band_end - word);
          const uint32_t faulty = block_evaluate(plan_, *kernels_, scratch, io, word, lanes);
          block_store(plan_, *kernels_, scratch, io, word, lanes);
          if (faulty) corrector->correct(thread, io, word, faulty);
        }
      }
      if (id == 0) {
        const size_t done = std::min(words, (at + kBandWords) * (two ? 2 : 1));
        if (progress(done)) stop = true;
      }
    }
  });
  return stop;
}
