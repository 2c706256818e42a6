// Throughput of every checksum in each of its forms (byte-by-byte reference,
// word-at-a-time, carry-less multiply where the processor has it) and of MD5
// beside the plain RFC 1321 loop, over 64 KiB pieces as verify reads them.
// Each line ends with its speed in MB/s (10^6 bytes per second of processor
// time, so that other load on the machine does not count).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "checksum/burst.h"
#include "checksum/crc.h"
#include "checksum/crc_kernels.h"
#include "checksum/md5.h"
#include "checksum/md5_compress.h"
#include "checksum/window.h"

namespace {

constexpr size_t kPiece = 65536;

const std::vector<uint8_t>& data() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> v(kPiece + 64);
    std::mt19937 rng(1);
    for (auto& b : v) b = uint8_t(rng());
    return v;
  }();
  return bytes;
}

// Runs fn over `bytes` bytes per iteration and labels the line with MB/s.
void run(benchmark::State& state, size_t bytes, const std::function<void()>& fn) {
  const std::clock_t start = std::clock();
  for (auto _ : state) fn();
  const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
  const double total = double(state.iterations()) * double(bytes);
  state.SetBytesProcessed(int64_t(total));
  char label[32];
  std::snprintf(label, sizeof label, "%.0f MB/s", total / seconds / 1e6);
  state.SetLabel(label);
}

void register_kernel(const crc_kernel& k) {
  const std::string suffix = std::string("/") + k.name;
  const uint8_t* p = data().data();
  benchmark::RegisterBenchmark(("crc32" + suffix).c_str(), [&k, p](benchmark::State& s) {
    uint32_t r = 0xFFFFFFFF;
    run(s, kPiece, [&] { benchmark::DoNotOptimize(r = k.crc32(r, p, kPiece)); });
  });
  benchmark::RegisterBenchmark(("slice_crc32" + suffix).c_str(), [&k, p](benchmark::State& s) {
    uint32_t r = 0;
    run(s, kPiece, [&] { benchmark::DoNotOptimize(r = k.slice_crc32(r, p, kPiece)); });
  });
  benchmark::RegisterBenchmark(("crc64" + suffix).c_str(), [&k, p](benchmark::State& s) {
    uint64_t r = 0;
    run(s, kPiece, [&] { benchmark::DoNotOptimize(r = k.crc64(r, p, kPiece)); });
  });
  benchmark::RegisterBenchmark(("slice_checksum" + suffix).c_str(), [&k, p](benchmark::State& s) {
    uint32_t a = 0;
    uint64_t c = 0;
    run(s, kPiece, [&] {
      k.slice_pair(a, c, p, kPiece);
      benchmark::DoNotOptimize(a);
      benchmark::DoNotOptimize(c);
    });
  });
  benchmark::RegisterBenchmark(("packet_checksum" + suffix).c_str(), [&k, p](benchmark::State& s) {
    uint64_t b = 0, c = 0;
    run(s, kPiece, [&] {
      k.packet_pair(b, c, p, kPiece);
      benchmark::DoNotOptimize(b);
      benchmark::DoNotOptimize(c);
    });
  });
}

void register_all() {
  register_kernel(crc_kernel_bytewise);
  register_kernel(crc_kernel_word);
  if (const crc_kernel* fast = crc_kernel_clmul()) register_kernel(*fast);

  const uint8_t* p = data().data();
  benchmark::RegisterBenchmark("md5/reference", [p](benchmark::State& s) {
    uint32_t state[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
    run(s, kPiece, [&] {
      md5_compress_reference(state, p, kPiece / 64);
      benchmark::DoNotOptimize(state);
    });
  });
  benchmark::RegisterBenchmark("md5/fast", [p](benchmark::State& s) {
    md5_context ctx;
    md5_init(ctx);
    run(s, kPiece, [&] {
      md5_update(ctx, p, kPiece);
      benchmark::DoNotOptimize(ctx.state);
    });
  });
  // Two streams side by side: the bytes of both count.
  benchmark::RegisterBenchmark("md5/pair", [p](benchmark::State& s) {
    md5_context a, b;
    md5_init(a);
    md5_init(b);
    run(s, 2 * kPiece, [&] {
      md5_update_pair(a, p, kPiece, b, p, kPiece);
      benchmark::DoNotOptimize(a.state);
      benchmark::DoNotOptimize(b.state);
    });
  });

  // The slice search rolls one byte per step.
  benchmark::RegisterBenchmark("window_roll", [p](benchmark::State& s) {
    static window_table table;
    window_table_init(table, 4096);
    uint32_t r = 0;
    run(s, kPiece - 4096, [&] {
      for (size_t i = 0; i + 4096 < kPiece; ++i) r = window_roll(table, r, p[i], p[i + 4096]);
      benchmark::DoNotOptimize(r);
    });
  });
  // A burst search that finds nothing walks every position of the window.
  benchmark::RegisterBenchmark("slice_burst_search", [p](benchmark::State& s) {
    std::vector<uint8_t> window(p, p + kPiece);
    slice_checksum wrong{1, 2, 3};
    run(s, kPiece, [&] {
      size_t at;
      uint8_t pattern[8];
      benchmark::DoNotOptimize(slice_burst_repair(window.data(), kPiece, at, pattern, wrong));
    });
  });
}

const int registered = (register_all(), 0);

}  // namespace
