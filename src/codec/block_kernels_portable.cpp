// Portable build: 128-bit vector code, which the compiler lowers to whatever
// the target has (SSE2 on x86-64, plain integer code elsewhere).
#include "codec/block_kernels.h"

#define KERNEL_TARGET 
#define KERNEL_NAMESPACE kernels_portable
#define KERNEL_NAME "portable"
#define KERNEL_VECTOR_BYTES 16
#include "codec/block_kernels.inc"

const block_kernels& portable_kernels() { return kernels_portable::table; }
