// libFuzzer target for the verify command on hostile recovery files beside
// a small tree of input files (the input layout and the tree are described
// in tests/verify/verify_exercise.h). ./test runs it for a few seconds; for
// a longer run, build it with clang, AddressSanitizer and UBSan:
//
//   CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DTRELKA_FUZZ=ON -DTRELKA_TESTS=OFF
//   cmake --build build/fuzz --target verify_fuzz trelka
//   build/fuzz/tests/fuzz/verify_fuzz -max_len=65536 -max_total_time=1800 CORPUS_DIR
//
// Sets that trelka made over the files of that tree (before some of them
// were damaged) are good seeds: run_fuzz_target.py makes them, and puts the
// settings prefixes of CMakeLists.txt before them.
//
// Keep every crashing input that shows a fault as a hex file in
// tests/verify/fixtures/verify/ (xxd -p crash-... > <what>.hex):
// verify_fixtures_test replays them.
#include <cstddef>
#include <cstdint>

#include "../verify/verify_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static reader_exercise::Workspace work;
  if (!verify_exercise::run(work, data, size)) __builtin_trap();
  return 0;
}
