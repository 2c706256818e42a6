#include "gf16/matrix.h"

#include <algorithm>
#include <new>

namespace {

// Sources summed in one pass over an output part: their parts stay in the
// cache while every output takes them, and each output part is read and
// written once per pass.
constexpr uint32_t kPassSources = 16;
constexpr uint32_t kTileRows = 128;
constexpr size_t kPartBytes = size_t{8} << 10;

}  // namespace

gf16_status gf16_matrix_make(gf16_matrix& m, uint32_t rows, uint32_t cols) {
  const size_t count = size_t{rows} * cols;
  m.factors.reset(new (std::nothrow) uint16_t[count]());
  if (!m.factors && count != 0) return gf16_status::memory;
  m.rows = rows;
  m.cols = cols;
  return gf16_status::ok;
}

gf16_status gf16_combine(const gf16_kernels& kernels, const gf16_matrix& m, uint32_t first,
                         uint32_t count, const uint8_t* const* inputs, uint8_t* const* outputs,
                         size_t bytes, bool add) {
  if (bytes % 2 || first > m.cols || count > m.cols - first) return gf16_status::bad_argument;
  if (m.rows == 0 || bytes == 0) return gf16_status::ok;
  if (count == 0) {
    if (!add)
      for (uint32_t j = 0; j < m.rows; ++j) std::fill_n(outputs[j], bytes, uint8_t{0});
    return gf16_status::ok;
  }
  // Tiles of rows x columns whose multipliers are prepared once; within a
  // tile the blocks go part by part.
  const uint32_t tile_rows = std::min(m.rows, kTileRows), tile_cols = std::min(count, kPassSources);
  std::unique_ptr<gf16_factor[]> prepared(new (std::nothrow) gf16_factor[size_t{tile_rows} * tile_cols]);
  // The tile's source parts, taken apart once for all its outputs.
  const size_t split_bytes = gf16_split_size(kernels, std::min(kPartBytes, bytes));
  std::unique_ptr<uint8_t[]> split(new (std::nothrow) uint8_t[split_bytes * tile_cols]);
  if (!prepared || !split) return gf16_status::memory;
  const uint8_t* parts[kPassSources];

  for (uint32_t row0 = 0; row0 < m.rows; row0 += tile_rows) {
    const uint32_t rows = std::min(tile_rows, m.rows - row0);
    for (uint32_t col0 = 0; col0 < count; col0 += tile_cols) {
      const uint32_t cols = std::min(tile_cols, count - col0);
      for (uint32_t j = 0; j < rows; ++j)
        for (uint32_t k = 0; k < cols; ++k)
          kernels.prepare(prepared[size_t{j} * cols + k], m.at(row0 + j, first + col0 + k));
      const bool sum_into = add || col0 != 0;
      for (size_t at = 0; at < bytes; at += kPartBytes) {
        const size_t length = std::min(kPartBytes, bytes - at);
        for (uint32_t k = 0; k < cols; ++k) {
          kernels.split(&split[k * split_bytes], inputs[col0 + k] + at, length);
          parts[k] = &split[k * split_bytes];
        }
        for (uint32_t j = 0; j < rows; ++j)
          kernels.mul_sum_split(outputs[row0 + j] + at, parts, &prepared[size_t{j} * cols], cols, length,
                                sum_into);
      }
    }
  }
  return gf16_status::ok;
}
