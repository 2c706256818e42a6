// The GF(2^16) coder of PAR2 sets, in bytes of data per second:
//   region/<path>/<bytes>/<s> dst ^= the sum of c_k * src_k over s sources, per
//                             kernel build (bytes counted: all sources read);
//   decode_matrix/<n>/<lost>  the Gauss-Jordan solution for `lost` of n blocks;
//   decode/<path>/<n>/<lost>  the solution applied: `lost` blocks of 64 KiB
//                             restored from n - lost sources and `lost`
//                             recovery blocks (bytes counted: all inputs read).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "gf16/decode.h"

namespace {

constexpr size_t kBlockBytes = size_t{64} << 10;

std::vector<uint8_t> random_bytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(gen());
  return v;
}

void region(benchmark::State& state) {
  const auto path = static_cast<gf16_path>(state.range(0));
  const auto bytes = static_cast<size_t>(state.range(1));
  const auto sources = static_cast<uint32_t>(state.range(2));
  if (!gf16_path_supported(path)) {
    state.SkipWithError("not supported on this processor");
    return;
  }
  const gf16_kernels& k = gf16_kernels_for(path);
  std::vector<uint8_t> src = random_bytes(bytes * sources, 1), dst = random_bytes(bytes, 2);
  std::vector<const uint8_t*> srcs(sources);
  std::vector<gf16_factor> factors(sources);
  for (uint32_t i = 0; i < sources; ++i) {
    srcs[i] = src.data() + i * bytes;
    k.prepare(factors[i], static_cast<uint16_t>(0x1234 + i));
  }
  for (auto _ : state) {
    k.mul_sum(dst.data(), srcs.data(), factors.data(), sources, bytes, true);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes * sources));
  state.SetLabel(k.name);
}

// Lost blocks spread over the set, recovery exponents 0 up.
struct loss {
  std::vector<uint32_t> lost;
  std::vector<uint16_t> exponents;
  loss(uint32_t n, uint32_t count) : lost(count), exponents(count) {
    for (uint32_t j = 0; j < count; ++j) lost[j] = j * (n / count);
    std::iota(exponents.begin(), exponents.end(), uint16_t{0});
  }
};

void decode_matrix(benchmark::State& state) {
  const auto n = static_cast<uint32_t>(state.range(0)), count = static_cast<uint32_t>(state.range(1));
  const loss l(n, count);
  const gf16_kernels& k = gf16_kernels_for(gf16_best_path());
  gf16_matrix m;
  for (auto _ : state)
    if (gf16_decode_matrix(k, m, n, l.lost.data(), count, l.exponents.data()) != gf16_status::ok)
      state.SkipWithError("decode_matrix");
  state.SetLabel(k.name);
}

void decode(benchmark::State& state) {
  const auto path = static_cast<gf16_path>(state.range(0));
  const auto n = static_cast<uint32_t>(state.range(1)), count = static_cast<uint32_t>(state.range(2));
  if (!gf16_path_supported(path)) {
    state.SkipWithError("not supported on this processor");
    return;
  }
  const loss l(n, count);
  const gf16_kernels& k = gf16_kernels_for(path);
  gf16_matrix m;
  if (gf16_decode_matrix(k, m, n, l.lost.data(), count, l.exponents.data()) != gf16_status::ok) {
    state.SkipWithError("decode_matrix");
    return;
  }
  // The inputs' contents do not change the work; one random block stands for all.
  const std::vector<uint8_t> input = random_bytes(size_t{n} * kBlockBytes, 3);
  std::vector<const uint8_t*> inputs(n);
  for (uint32_t i = 0; i < n; ++i) inputs[i] = input.data() + size_t{i} * kBlockBytes;
  std::vector<uint8_t> output(size_t{count} * kBlockBytes);
  std::vector<uint8_t*> outputs(count);
  for (uint32_t j = 0; j < count; ++j) outputs[j] = output.data() + size_t{j} * kBlockBytes;
  for (auto _ : state)
    if (gf16_combine(k, m, 0, n, inputs.data(), outputs.data(), kBlockBytes, false) != gf16_status::ok)
      state.SkipWithError("combine");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n * kBlockBytes));
  state.SetLabel(k.name);
}

void region_args(benchmark::internal::Benchmark* b) {
  for (gf16_path path : kGf16Paths) {
    for (int64_t bytes : {int64_t{4} << 10, int64_t{64} << 10, int64_t{4} << 20})
      b->Args({static_cast<int64_t>(path), bytes, 1});
    b->Args({static_cast<int64_t>(path), int64_t{8} << 10, 16});   // one pass of the combiner
  }
}

BENCHMARK(region)->Apply(region_args);
BENCHMARK(decode_matrix)->Args({1000, 100})->Args({2000, 1000})->Unit(benchmark::kMillisecond);
void decode_args(benchmark::internal::Benchmark* b) {
  for (gf16_path path : kGf16Paths)
    if (path != gf16_path::portable) b->Args({static_cast<int64_t>(path), 200, 100});
  b->Args({static_cast<int64_t>(gf16_best_path()), 1000, 100});
}

BENCHMARK(decode)->Apply(decode_args)->Unit(benchmark::kMillisecond);

}  // namespace
