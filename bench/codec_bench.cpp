// The coders alone on one memory part of k source blocks, in bytes of source
// data per second; arguments k, r, coding threads:
//   encode_part   the recovery words, coded and stored with their replace values;
//   restore_part  r lost source blocks rebuilt from the others and r recovery blocks;
//   correct_part  r/2 lost blocks and r/2 missing recovery blocks, with a damaged
//                 word in one column of 256, decoded word by word.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "codec/block_corrector.h"
#include "codec/field_tables.h"
#include "codec/part_coder.h"
#include "codec/recovery_coder.h"

namespace {

// The budget of the biggest machine: the benchmark asks for its threads.
constexpr uint32_t kBudget = 0x44000000;

// About 64 MiB of source data per part, whole columns.
constexpr size_t kSourceBytes = size_t{64} << 20;

struct shape {
  uint32_t k, r;
  int threads;
  size_t words;
  explicit shape(const benchmark::State& state)
      : k(static_cast<uint32_t>(state.range(0))),
        r(static_cast<uint32_t>(state.range(1))),
        threads(static_cast<int>(state.range(2))),
        words(std::max<size_t>(kLanes, kSourceBytes / 2 / k / kLanes * kLanes)) {}
};

// Slots laid out as the coders do: an odd number of cache lines each.
struct slots {
  size_t stride;
  std::vector<uint16_t> memory;
  uint16_t* first;
  slots(size_t count, size_t words) : stride((words * 2 / 64 | 1) * 32), memory(count * stride + 32) {
    first = memory.data() + (-reinterpret_cast<uintptr_t>(memory.data()) & 63) / 2;
    std::mt19937 gen(1);
    for (size_t i = 0; i < count * stride; ++i) first[i] = static_cast<uint16_t>(gen());
  }
  uint16_t* slot(size_t i) { return first + i * stride; }
};

void finish(benchmark::State& state, const shape& s) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * s.k * s.words * 2);
  state.SetLabel(kernels_for(best_simd_level()).name);
}

void encode_part(benchmark::State& state) {
  const shape s(state);
  field_tables tables;
  recovery_coder coder;
  if (!tables.ready() ||
      !coder.setup(s.k, s.r, s.threads, false, best_simd_level(), kBudget).ok() ||
      !coder.start(s.words).ok()) {
    state.SkipWithError("setup");
    return;
  }
  const size_t held = std::max(s.k, s.r);
  slots source(held, s.words), memory(held, s.words);
  std::vector<uint16_t> values(s.r);
  part_view view;
  view.slots = memory.first;
  view.stride = memory.stride;
  view.words = s.words;
  view.group_words = s.words;
  view.values = values.data();
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(source.memory.begin(), source.memory.end(), memory.memory.begin());   // coded in place
    state.ResumeTiming();
    coder.code(view, [](size_t) { return false; });
    benchmark::DoNotOptimize(memory.first);
  }
  finish(state, s);
}

// Sources at 0..k-1 but the lost ones, then the recovery blocks at
// N - r + j but the missing ones (the first); lost sources spread at random.
coding_pattern decode_pattern(const shape& s, uint32_t lost, uint32_t missing) {
  coding_pattern pattern;
  const uint32_t length = codeword_length(s.k, s.r);
  pattern.t = std::countr_zero(length);
  std::vector<uint32_t> order(s.k);
  for (uint32_t b = 0; b < s.k; ++b) order[b] = b;
  std::shuffle(order.begin(), order.end(), std::mt19937(2));
  std::vector<uint8_t> erased(s.k, 0);
  for (uint32_t i = 0; i < lost; ++i) erased[order[i]] = 1;
  for (uint32_t b = 0; b < s.k; ++b) (erased[b] ? pattern.erased : pattern.positions).push_back(b);
  for (uint32_t j = 0; j < s.r; ++j)
    (j < missing ? pattern.erased : pattern.positions).push_back(length - s.r + j);
  pattern.outputs = lost;
  pattern.syndromes = s.r;
  pattern.escaped_inputs = s.r - missing;
  return pattern;
}

// Decodes one part of whole codewords: random sources and their recovery
// words (the escape bits of 65536 carried over), a wrong word in one column
// of damaged_every when given.
void decode(benchmark::State& state, const shape& s, const coding_pattern& pattern,
            block_corrector* corrector, uint32_t damaged_every) {
  field_tables tables;
  part_coder encoder, coder;
  coding_pattern encoding;
  encoding.t = pattern.t;
  for (uint32_t b = 0; b < s.k; ++b) encoding.positions.push_back(b);
  for (uint32_t j = 0; j < s.r; ++j) encoding.erased.push_back((1u << pattern.t) - s.r + j);
  encoding.outputs = encoding.syndromes = s.r;
  if (!tables.ready() || !encoder.setup(encoding, s.threads, best_simd_level(), kBudget).ok() ||
      !encoder.start(s.words).ok() ||
      !coder.setup(pattern, s.threads, best_simd_level(), kBudget).ok() ||
      (corrector && !corrector->setup(pattern, coder.planned_threads()).ok()) ||
      !coder.start(s.words).ok()) {
    state.SkipWithError("setup");
    return;
  }
  // Slots: the k sources, the r recovery blocks, the rebuilt blocks.
  slots memory(s.k + s.r + pattern.outputs, s.words);
  for (uint32_t b = 0; b < s.k; ++b) encoder.input(b) = memory.slot(b);
  for (uint32_t j = 0; j < s.r; ++j) encoder.output(j) = memory.slot(s.k + j);
  encoder.solve(s.words, [](size_t) { return false; });
  const uint32_t inputs = static_cast<uint32_t>(pattern.positions.size());
  const uint32_t first_recovery = inputs - pattern.escaped_inputs;
  const size_t escape_words = (s.words + 31) / 32;
  std::vector<uint32_t> slot_of(inputs);
  for (uint32_t i = 0; i < inputs; ++i) {
    const uint32_t p = pattern.positions[i];
    slot_of[i] = i < first_recovery ? p : s.k + (p - ((1u << pattern.t) - s.r));
    coder.input(i) = memory.slot(slot_of[i]);
    if (i >= first_recovery)
      std::copy_n(encoder.output_escapes(slot_of[i] - s.k), escape_words, coder.input_escapes(i));
  }
  for (uint32_t j = 0; j < pattern.outputs; ++j) coder.output(j) = memory.slot(s.k + s.r + j);
  // Corrected words are not stored back, so the damage stays for the next round.
  if (damaged_every)
    for (size_t w = 0; w < s.words; w += damaged_every * kLanes)
      memory.slot(slot_of[w / kLanes % first_recovery])[w] ^= 0x5A5A;
  for (auto _ : state) {
    if (corrector) corrector->begin_part();
    coder.solve(s.words, [](size_t) { return false; }, corrector);
    benchmark::DoNotOptimize(memory.first);
  }
  finish(state, s);
}

void restore_part(benchmark::State& state) {
  const shape s(state);
  decode(state, s, decode_pattern(s, s.r, 0), nullptr, 0);
}

void correct_part(benchmark::State& state) {
  const shape s(state);
  block_corrector corrector;
  decode(state, s, decode_pattern(s, s.r / 2, s.r / 2), &corrector, 256);
}

void shapes(benchmark::internal::Benchmark* b) {
  for (auto [k, r] : {std::pair{1000, 100}, {2000, 200}, {10000, 1000}, {30000, 3000}, {32768, 32767}})
    for (int threads : {1, 2}) b->Args({k, r, threads});
  b->ArgNames({"k", "r", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(encode_part)->Apply(shapes);
BENCHMARK(restore_part)->Apply(shapes);
BENCHMARK(correct_part)->Apply(shapes);

}  // namespace
