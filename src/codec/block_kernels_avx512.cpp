// AVX-512 build: 512-bit vectors of 16 lanes.
#include "codec/block_kernels.h"

// The included body is compiled with AVX-512 F, BW and VL, so this table needs a processor that
// has all three.
#define KERNEL_TARGET __attribute__((target("avx512f,avx512bw,avx512vl")))
#define KERNEL_NAMESPACE kernels_avx512
#define KERNEL_NAME "avx512"
#define KERNEL_VECTOR_BYTES 64
#include "codec/block_kernels.inc"

const block_kernels& avx512_kernels() { return kernels_avx512::table; }
