// libFuzzer target for the readers of recovery-set files, read_main_packet
// and read_set_packets, on files made from the input (the input layout is
// described in tests/verify/reader_exercise.h). ./test runs it briefly
// (build/fuzz); for a longer run, with clang, AddressSanitizer and UBSan:
//
//   CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DTRELKA_FUZZ=ON -DTRELKA_TESTS=OFF
//   cmake --build build/fuzz --target readers_fuzz
//   build/fuzz/tests/fuzz/readers_fuzz -max_len=8192 -max_total_time=1800 CORPUS_DIR
//
// Keep every crashing input as a hex file in tests/verify/fixtures/ (xxd -p
// crash-... > fixtures/<what>.hex): verify_fixtures_test replays them.
// Besides the sanitizers' checks it traps when a reader breaks a promise.
#include <cstddef>
#include <cstdint>

#include "../verify/reader_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static reader_exercise::Workspace work;
  if (!reader_exercise::run(work, data, size)) __builtin_trap();
  return 0;
}
