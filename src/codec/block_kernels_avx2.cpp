// AVX2 build: 256-bit vectors of 8 lanes.
#include "codec/block_kernels.h"

#define KERNEL_TARGET __attribute__((target("avx2")))
#define KERNEL_NAMESPACE kernels_avx2
#define KERNEL_NAME "avx2"
#define KERNEL_VECTOR_BYTES 32
#include "codec/block_kernels.inc"

const block_kernels& avx2_kernels() { return kernels_avx2::table; }
