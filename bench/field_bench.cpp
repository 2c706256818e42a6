// Micro-benchmarks of the field module: transforms of every length and the
// per-word-position codeword solve at typical (source, recovery) counts.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "field/erasure.h"
#include "field/error_decode.h"
#include "field/ntt.h"
#include "field/poly_mul.h"

namespace {

// A nonzero result from gf_tables_init marks the run as skipped, so nothing is timed without the
// tables.
bool tables_ready(benchmark::State& state) {
  if (gf_tables_init() == 0) return true;
  state.SkipWithError("no memory for the field tables");
  return false;
}

std::vector<gf_elem> random_elements(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<gf_elem> dist(0, 65536);
  std::vector<gf_elem> v(n);
  for (auto& x : v) x = dist(gen);
  return v;
}

// Codeword length of k source and r recovery symbols: the smallest power of
// two holding both.
int codeword_bits(int k, int r) {
  // t starts at 1, so the length is at least 2. For example, k=1000 and r=100 need 1100, which
  // gives t=11 (2048); 32768+32767 gives t=16.
  int t = 1;
  while ((1 << t) < k + r) ++t;
  return t;
}

void BM_NttForward(benchmark::State& state) {
  if (!tables_ready(state)) return;
  const int t = static_cast<int>(state.range(0));
  auto x = random_elements(size_t{1} << t, 1);
  for (auto _ : state) {
    ntt_forward(x.data(), t);
    benchmark::DoNotOptimize(x.data());
  }
  // Counts transformed elements, which is 2^t per round.
  state.SetItemsProcessed(state.iterations() << t);
}
// Lengths 2 through 65536.
BENCHMARK(BM_NttForward)->DenseRange(1, 16);

void BM_NttInverse(benchmark::State& state) {
  if (!tables_ready(state)) return;
  const int t = static_cast<int>(state.range(0));
  auto x = random_elements(size_t{1} << t, 2);
  for (auto _ : state) {
    ntt_inverse(x.data(), t);
    benchmark::DoNotOptimize(x.data());
  }
  state.SetItemsProcessed(state.iterations() << t);
}
BENCHMARK(BM_NttInverse)->DenseRange(1, 16);

// Product of two polynomials of the given degree (schoolbook up to 128).
void BM_PolyMul(benchmark::State& state) {
  if (!tables_ready(state)) return;
  auto ws = field_workspace_new();
  const uint32_t d = static_cast<uint32_t>(state.range(0));
  auto a = random_elements(d + 2, 3), b = random_elements(d + 2, 4);
  // Each operand has d+2 elements: element 0 is set to d and the last is set to 1.
  a[0] = b[0] = d;
  a[d + 1] = b[d + 1] = 1;
  std::vector<gf_elem> out(2 * d + 2);
  for (auto _ : state) {
    poly_mul(out.data(), a.data(), b.data(), *ws);
    benchmark::DoNotOptimize(out.data());
  }
}
// 128 and 129 sit on either side of the schoolbook limit.
BENCHMARK(BM_PolyMul)->Arg(64)->Arg(128)->Arg(129)->Arg(1024)->Arg(16384);

// Typical (k, r): small, medium and large sets, r >= N/2, and the largest.
void coding_args(benchmark::internal::Benchmark* b) {
  b->Args({100, 10})->Args({1000, 100})->Args({2000, 1000})->Args({16, 16})
      ->Args({10000, 500})->Args({30000, 3000})->Args({32768, 32767});
}

// The recovery symbols take the top r positions of an n=2^t codeword. Positions k through n-1 are
// zero, and erasure_setup has already run, so the solve benchmarks start ready.
struct ErasureCase {
  int t;
  uint32_t r;
  std::vector<gf_elem> exps, lambda, factors, transform, word;

  ErasureCase(int k, int recovery, field_workspace& ws)
      : t(codeword_bits(k, recovery)), r(static_cast<uint32_t>(recovery)) {
    const uint32_t n = 1u << t;
    // Position p becomes p << (16 - t). For example, k=1000 and r=100 give t=11, so the first
    // position, 1948, becomes 62336.
    for (uint32_t j = 0; j < r; ++j) exps.push_back((n - r + j) << (16 - t));
    lambda.resize(r + 2);
    factors.resize(r);
    transform.resize(erasure_transform_length(r));
    word = random_elements(n, 5);
    for (uint32_t p = static_cast<uint32_t>(k); p < n; ++p) word[p] = 0;
    erasure_setup(exps.data(), lambda.data(), factors.data(), transform.data(), r, t, ws);
  }
};

void BM_ErasureSetup(benchmark::State& state) {
  if (!tables_ready(state)) return;
  auto ws = field_workspace_new();
  const int k = static_cast<int>(state.range(0)), r = static_cast<int>(state.range(1));
  ErasureCase c(k, r, *ws);
  for (auto _ : state) {
    erasure_setup(c.exps.data(), c.lambda.data(), c.factors.data(), c.transform.data(), c.r,
                  c.t, *ws);
    benchmark::DoNotOptimize(c.factors.data());
  }
}
BENCHMARK(BM_ErasureSetup)->Apply(coding_args)->Unit(benchmark::kMicrosecond);

// One word position of the encoder: solve the r recovery symbols.
void BM_ErasureSolve(benchmark::State& state) {
  if (!tables_ready(state)) return;
  auto ws = field_workspace_new();
  const int k = static_cast<int>(state.range(0)), r = static_cast<int>(state.range(1));
  ErasureCase c(k, r, *ws);
  const uint32_t n = 1u << c.t;
  for (auto _ : state) {
    // Clears the recovery positions each round, so every solve starts from the same input as the
    // constructor left.
    for (uint32_t p = n - c.r; p < n; ++p) c.word[p] = 0;
    erasure_solve(c.word.data(), c.exps.data(), c.lambda.data(), c.factors.data(),
                  c.transform.data(), c.r, c.t, *ws);
    benchmark::DoNotOptimize(c.word.data());
  }
  // One item is one word position solved.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ErasureSolve)->Apply(coding_args)->Unit(benchmark::kMicrosecond);

// One word position of the damaged-data decoder: a few wrong symbols found
// and corrected with all r syndromes, no erasures.
void BM_ErrorErasureSolve(benchmark::State& state) {
  if (!tables_ready(state)) return;
  auto ws = field_workspace_new();
  const int k = static_cast<int>(state.range(0)), r = static_cast<int>(state.range(1));
  const int errors = static_cast<int>(state.range(2));
  ErasureCase c(k, r, *ws);
  const uint32_t n = 1u << c.t;
  // Solves once so that good is a complete codeword to corrupt.
  erasure_solve(c.word.data(), c.exps.data(), c.lambda.data(), c.factors.data(),
                c.transform.data(), c.r, c.t, *ws);
  const auto good = c.word;
  for (auto _ : state) {
    c.word = good;
    // Each round restores the codeword, then flips bits at positions (i*7919) mod n. For k=100,
    // r=10 (n=128), two errors land at positions 0 and 111.
    for (int i = 0; i < errors; ++i) c.word[(i * 7919u) % n] ^= 0x55;
    benchmark::DoNotOptimize(
        error_erasure_solve(c.word.data(), nullptr, nullptr, 0, c.r, c.t, *ws));
  }
}
// Arguments are k, r and the number of wrong symbols; 40 of 100 lies at the r/2 limit.
BENCHMARK(BM_ErrorErasureSolve)
    ->Args({100, 10, 2})
    ->Args({1000, 100, 5})
    ->Args({1000, 100, 40})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
