// libFuzzer target for the readers of the verification cache: the record
// file and the profile file that a first run stored for a small set are
// edited as the input says (see tests/cache/cache_exercise.h), their CRCs
// made to match or not, and a verify or repair run goes over them. Build and
// run with clang, AddressSanitizer and UBSan:
//
//   CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DTRELKA_FUZZ=ON -DTRELKA_TESTS=OFF
//   cmake --build build/fuzz --target cache_fuzz
//   build/fuzz/tests/fuzz/cache_fuzz -max_len=4096 -max_total_time=600 CORPUS_DIR
//
// Besides the sanitizers' checks it traps when a run leaves found slices or
// recovery blocks pointing outside their files, or files anywhere but in
// the workspace's known places.
#include <cstddef>
#include <cstdint>

#include "../cache/cache_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static cache_exercise::Workspace work;
  static const cache_exercise::stored_cache stored = [] {
    work.whole_run(false);
    return cache_exercise::read_cache(work);
  }();
  if (!cache_exercise::run(work, stored, data, size)) __builtin_trap();
  return 0;
}
