// Portable build: plain vector code for whatever the compiler targets.
#include "codec/block_kernels.h"

#define KERNEL_TARGET 
#define KERNEL_NAMESPACE kernels_portable
#define KERNEL_NAME "portable"
#include "codec/block_kernels.inc"

const block_kernels& portable_kernels() { return kernels_portable::table; }
