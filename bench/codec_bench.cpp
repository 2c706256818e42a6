// The encoder alone: recovery words of one memory part of k source blocks,
// coded and stored with their replace values, in bytes of source data per
// second. Arguments: k, r, coding threads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "codec/recovery_coder.h"
#include "field/gf.h"

namespace {

// About 64 MiB of source data per part, whole columns.
constexpr size_t kSourceBytes = size_t{64} << 20;

void encode_part(benchmark::State& state) {
  const uint32_t k = static_cast<uint32_t>(state.range(0));
  const uint32_t r = static_cast<uint32_t>(state.range(1));
  const int threads = static_cast<int>(state.range(2));
  const size_t words = std::max<size_t>(kLanes, kSourceBytes / 2 / k / kLanes * kLanes);
  if (gf_tables_init() != 0) {
    state.SkipWithError("field tables");
    return;
  }
  recovery_coder coder;
  if (!coder.setup(k, r, threads, false, best_simd_level()).ok() || !coder.start(words).ok()) {
    state.SkipWithError("setup");
    return;
  }
  // Slots laid out as the encoder does: an odd number of cache lines each.
  const size_t stride = (words * 2 / 64 | 1) * 32;
  const size_t held = std::max(k, r);
  std::vector<uint16_t> source(held * stride), memory(held * stride + 32);
  uint16_t* slots = memory.data() + (-reinterpret_cast<uintptr_t>(memory.data()) & 63) / 2;
  std::mt19937 gen(1);
  for (auto& w : source) w = static_cast<uint16_t>(gen());
  std::vector<uint16_t> values(r);
  part_view view;
  view.slots = slots;
  view.stride = stride;
  view.words = words;
  view.group_words = words;
  view.values = values.data();
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(source.begin(), source.end(), slots);   // the coder overwrites them in place
    state.ResumeTiming();
    coder.code(view, [](size_t) { return false; });
    benchmark::DoNotOptimize(slots);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * k * words * 2);
  state.SetLabel(kernels_for(best_simd_level()).name);
}

void shapes(benchmark::internal::Benchmark* b) {
  for (auto [k, r] : {std::pair{1000, 100}, {2000, 200}, {10000, 1000}, {30000, 3000}, {32768, 32767}})
    for (int threads : {1, 2}) b->Args({k, r, threads});
  b->ArgNames({"k", "r", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(encode_part)->Apply(shapes);

}  // namespace
