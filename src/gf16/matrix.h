// Coding matrices and their application to blocks. A row of factors says how
// one output block is made from the input blocks: output j is the sum over
// columns k of factor(j, k) * input k. The encoder's and the decoder's
// matrices are both of this form, so one routine applies them, to whole
// blocks or to any byte range of them, one column or many at a time: a caller
// streams its inputs part by part within its own memory budget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "gf16/region.h"

enum class gf16_status : uint8_t {
  ok,
  memory,         // an allocation failed
  singular,       // the chosen recovery blocks cannot restore the lost ones
  bad_argument,   // counts or indexes out of range, repeated lost indexes
};

struct gf16_matrix {
  std::unique_ptr<uint16_t[]> factors;   // rows * cols, row by row
  uint32_t rows = 0, cols = 0;

  uint16_t& at(uint32_t row, uint32_t col) { return factors[size_t{row} * cols + col]; }
  uint16_t at(uint32_t row, uint32_t col) const { return factors[size_t{row} * cols + col]; }
};

// Allocates a rows x cols matrix of zeros.
gf16_status gf16_matrix_make(gf16_matrix& m, uint32_t rows, uint32_t cols);

// outputs[j][0, bytes) (= or, when add, ^=) the sum over k < count of
// m.at(j, first + k) * inputs[k][0, bytes), for every row j. bytes is even.
// Besides the blocks it takes about 3 MiB of its own for the call.
gf16_status gf16_combine(const gf16_kernels& kernels, const gf16_matrix& m, uint32_t first,
                         uint32_t count, const uint8_t* const* inputs, uint8_t* const* outputs,
                         size_t bytes, bool add);
