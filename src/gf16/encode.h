// The recovery code: the recovery block with exponent e is the sum over the
// source blocks i of constant(i)^e * block i (a file's last block padded
// with zeros to the block size).
#pragma once

#include <cstdint>

#include "gf16/matrix.h"

// Row r: the factors of the recovery block with exponent exponents[r], one
// column per source block.
gf16_status gf16_encode_matrix(gf16_matrix& m, uint32_t source_count, const uint16_t* exponents,
                               uint32_t recovery_count);

// recovery[r] = the recovery block with exponent exponents[r] of the
// source_count source blocks, each of `bytes` bytes (even).
gf16_status gf16_encode(const gf16_kernels& kernels, const uint8_t* const* sources,
                        uint32_t source_count, const uint16_t* exponents, uint32_t recovery_count,
                        uint8_t* const* recovery, size_t bytes);
