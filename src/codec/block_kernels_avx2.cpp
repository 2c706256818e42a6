// AVX2 build: each 16-lane vector becomes two 256-bit registers.
#include "codec/block_kernels.h"

#define KERNEL_TARGET __attribute__((target("avx2")))
#define KERNEL_NAMESPACE kernels_avx2
#define KERNEL_NAME "avx2"
#include "codec/block_kernels.inc"

const block_kernels& avx2_kernels() { return kernels_avx2::table; }
