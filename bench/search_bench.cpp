// Speed of the fast slice search over a 256 MiB file, from the page cache,
// in MB/s of wall time (the reading thread works beside the window) and of
// the main thread's processor time. The argument is the slice size: 160 KiB
// is what create chooses for such a file by default.
//   shifted    100 bytes inserted after the first slice: every other slice
//              is found one slice after the previous one;
//   unrelated  bytes of no slice: the window rolls over every byte.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <cstring>
#include <string>
#include <vector>

#include "checksum/crc.h"
#include "common/console.h"
#include "format/bodies.h"
#include "set/recovery_set.h"
#include "set/slice_tables.h"
#include "verify/slice_search.h"

namespace {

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
void describe(recovery_set& set, const std::string& content, uint32_t slice) {
  set.parameters.slice_size = slice;
  set.parameters.file_count = 1;
  allocate_file_table(set);
  set.files[0].size = int64_t(content.size());
  layout_slices(set);
  allocate_slice_tables(set);
  build_slice_tables(set);
  for (size_t i = 0; i < set.slices.size(); ++i) {
    slice_checksum sum;
    const size_t at = i * slice;
    slice_checksum_update(sum, content.data() + at, std::min<size_t>(slice, content.size() - at));
    set.slices[i].checksum = sum;
  }
}

// Processor time of the calling thread.
double thread_seconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void search_file(benchmark::State& state, uint32_t slice, const std::string& original,
                 const std::string& searched) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "trelka-search-bench";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(searched.data(), std::streamsize(searched.size()));
  }
  std::vector<uint8_t> buffer(3 * size_t(slice));
  double seconds = 0, cpu_seconds = 0;
  int found = 0;
  set_console_sink([](std::string_view) {});   // no progress lines between the results
  for (auto _ : state) {
    state.PauseTiming();
    recovery_set set;
    describe(set, original, slice);
    platform::File file;
    file.open(path.u16string(), platform::OpenMode::read);
    state.ResumeTiming();
    const double cpu_start = thread_seconds();
    const auto start = std::chrono::steady_clock::now();
    search_fast(buffer.data(), uint32_t(original.size() % slice), 0, path.u16string(), file,
                nullptr, int64_t(searched.size()), 0, set, {}, found);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu_seconds += thread_seconds() - cpu_start;
  }
  set_console_sink(nullptr);
  std::filesystem::remove(path);
  const double bytes = double(searched.size()) * double(state.iterations());
  char label[96];
  std::snprintf(label, sizeof label, "%.0f MB/s (%.0f MB/s of processor time), %d slices found",
                bytes / seconds / 1e6, bytes / cpu_seconds / 1e6, found);
  state.SetLabel(label);
}

const std::string& original() {
  static const std::string bytes = random_bytes(kSize + 1000, 1);
  return bytes;
}

// The argument is the slice size.
void shifted(benchmark::State& state) {
  crc_tables_init();
  const uint32_t slice = uint32_t(state.range(0));
  const std::string& o = original();
  search_file(state, slice, o, o.substr(0, slice) + random_bytes(100, 2) + o.substr(slice));
}

void unrelated(benchmark::State& state) {
  crc_tables_init();
  search_file(state, uint32_t(state.range(0)), original(), random_bytes(kSize, 3));
}

BENCHMARK(shifted)->Arg(160 << 10)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(unrelated)->Arg(160 << 10)->Arg(4 << 10)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
