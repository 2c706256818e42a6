// Restoring lost source blocks from the others and as many recovery blocks.
//
// With the recovery blocks' exponents as rows and the lost blocks' constants
// as columns, the square matrix constant(lost j)^exponent r maps the lost
// blocks to what the recovery blocks hold once the present source blocks'
// share is taken out. Gauss-Jordan elimination solves it for every input at
// once, giving each lost block as a sum of the present source blocks and the
// recovery blocks: a matrix that gf16_combine applies to the data.
#pragma once

#include <cstdint>

#include "gf16/matrix.h"

// The decoding matrix: row j gives lost block lost[j]; its columns are the
// present source blocks in index order, then the recovery blocks with the
// exponents given, in that order. lost holds lost_count distinct indexes
// below source_count, and exponents lost_count exponents. A choice of
// recovery blocks that cannot restore these lost blocks is `singular`.
gf16_status gf16_decode_matrix(const gf16_kernels& kernels, gf16_matrix& m, uint32_t source_count,
                               const uint32_t* lost, uint32_t lost_count, const uint16_t* exponents);

// Restores the lost blocks into outputs[j] (for lost[j]) from the source
// blocks (sources[i] for every present i; entries of lost blocks are not
// read) and recovery[r], the block with exponent exponents[r]; every block
// holds `bytes` bytes (even).
gf16_status gf16_decode(const gf16_kernels& kernels, const uint8_t* const* sources,
                        uint32_t source_count, const uint32_t* lost, uint32_t lost_count,
                        const uint8_t* const* recovery, const uint16_t* exponents,
                        uint8_t* const* outputs, size_t bytes);
