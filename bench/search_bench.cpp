// Speed of the fast slice search over a 256 MiB file whose input file had
// slices of 160 KiB (the size create chooses for it by default), from the
// page cache, in MB/s of wall time (the reading thread works beside the
// window):
//   shifted    100 bytes inserted after the first slice: every other slice
//              is found one slice after the previous one;
//   unrelated  bytes of no slice: the window rolls over every byte.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <cstring>
#include <string>
#include <vector>

#include "checksum/crc.h"
#include "format/bodies.h"
#include "set/recovery_set.h"
#include "set/slice_tables.h"
#include "verify/slice_search.h"

namespace {

constexpr uint32_t kSlice = 160 * 1024;
constexpr size_t kSize = size_t{256} << 20;

std::string random_bytes(size_t length, uint32_t seed) {
  std::mt19937_64 random(seed);
  std::string bytes(length, '\0');
  for (size_t i = 0; i + 8 <= length; i += 8) {
    const uint64_t word = random();
    std::memcpy(bytes.data() + i, &word, 8);
  }
  return bytes;
}

// One input file of kSize bytes, described as a reader leaves it.
void describe(recovery_set& set, const std::string& content) {
  set.parameters.slice_size = kSlice;
  set.parameters.file_count = 1;
  allocate_file_table(set);
  set.files[0].size = int64_t(content.size());
  layout_slices(set);
  allocate_slice_tables(set);
  build_slice_tables(set);
  for (size_t i = 0; i < set.slices.size(); ++i) {
    slice_checksum sum;
    const size_t at = i * kSlice;
    slice_checksum_update(sum, content.data() + at, std::min<size_t>(kSlice, content.size() - at));
    set.slices[i].checksum = sum;
  }
}

void search_file(benchmark::State& state, const std::string& original, const std::string& searched) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "trelka-search-bench";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(searched.data(), std::streamsize(searched.size()));
  }
  std::vector<uint8_t> buffer(3 * size_t(kSlice));
  double seconds = 0;
  int found = 0;
  for (auto _ : state) {
    state.PauseTiming();
    recovery_set set;
    describe(set, original);
    platform::File file;
    file.open(path.u16string(), platform::OpenMode::read);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    found = search_fast(buffer.data(), uint32_t(original.size() % kSlice), 0, path.u16string(),
                        file, nullptr, int64_t(searched.size()), 0, set);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  std::filesystem::remove(path);
  char label[64];
  std::snprintf(label, sizeof label, "%.0f MB/s, %d slices found",
                double(searched.size()) * double(state.iterations()) / seconds / 1e6, found);
  state.SetLabel(label);
}

const std::string& original() {
  static const std::string bytes = random_bytes(kSize + 1000, 1);
  return bytes;
}

void shifted(benchmark::State& state) {
  crc_tables_init();
  const std::string& o = original();
  search_file(state, o, o.substr(0, kSlice) + random_bytes(100, 2) + o.substr(kSlice));
}

void unrelated(benchmark::State& state) {
  crc_tables_init();
  search_file(state, original(), random_bytes(kSize, 3));
}

BENCHMARK(shifted)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(unrelated)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
