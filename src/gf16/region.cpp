/*
 * Probes the processor through the compiler's CPU feature checks and maps each path to its build.
 * The best path is the highest supported entry of kGf16Paths, with portable as the fallback.
 */
#include "gf16/region.h"

#include <iterator>

bool gf16_path_supported(gf16_path path) {
#if defined(__x86_64__) || defined(__i386__)
  switch (path) {
    case gf16_path::portable:
      return true;
    case gf16_path::ssse3:
      return __builtin_cpu_supports("ssse3");
    case gf16_path::avx2:
      return __builtin_cpu_supports("avx2");
    case gf16_path::gfni_avx2:
      // The GFNI paths also need the vector width that their kernels use.
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("gfni");
    case gf16_path::avx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    case gf16_path::gfni:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("gfni");
  }
  return false;
#else
  // Other architectures have only the portable build.
  return path == gf16_path::portable;
#endif
}

gf16_path gf16_best_path() {
  // Walks down from the fastest path; index 0 is never probed, because portable is returned
  // anyway.
  for (size_t i = std::size(kGf16Paths); i-- > 1;)
    if (gf16_path_supported(kGf16Paths[i])) return kGf16Paths[i];
  return gf16_path::portable;
}

const gf16_kernels& gf16_kernels_for(gf16_path path) {
  switch (path) {
    case gf16_path::ssse3:
      return gf16_ssse3_kernels();
    case gf16_path::avx2:
      return gf16_avx2_kernels();
    case gf16_path::gfni_avx2:
      return gf16_gfni_avx2_kernels();
    case gf16_path::avx512:
      return gf16_avx512_kernels();
    case gf16_path::gfni:
      return gf16_gfni_kernels();
    case gf16_path::portable:
      break;
  }
  return gf16_portable_kernels();
}
