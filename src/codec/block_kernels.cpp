/*
 * Chooses the block kernel set for the processor. simd_supported checks a level at run time,
 * best_simd_level takes the widest supported level, and kernels_for maps a level to its kernel
 * table.
 */
#include "codec/block_kernels.h"

bool simd_supported(simd_level level) {
#if defined(__x86_64__) || defined(__i386__)
  switch (level) {
    case simd_level::portable:
      return true;
    case simd_level::avx2:
      return __builtin_cpu_supports("avx2");
    case simd_level::avx512:
      // The AVX-512 kernels need the F, BW and VL subsets all present.
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vl");
  }
  return false;
#else
  return level == simd_level::portable;
#endif
}

simd_level best_simd_level() {
  if (simd_supported(simd_level::avx512)) return simd_level::avx512;
  if (simd_supported(simd_level::avx2)) return simd_level::avx2;
  return simd_level::portable;
}

const block_kernels& kernels_for(simd_level level) {
  switch (level) {
    case simd_level::avx512:
      return avx512_kernels();
    case simd_level::avx2:
      return avx2_kernels();
    case simd_level::portable:
      break;
  }
  return portable_kernels();
}
