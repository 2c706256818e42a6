#include "gf16/matrix.h"

#include <algorithm>
#include <new>

namespace {

// Prepared multipliers held at once; the outputs' parts worked on together
// stay in the second-level cache.
constexpr size_t kPreparedFactors = 256;
constexpr size_t kCachedOutputBytes = size_t{512} << 10;
constexpr size_t kMinPartBytes = size_t{4} << 10;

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
  // tile the blocks go part by part, each output part taking every column
  // of the tile while it is in cache.
  const uint32_t tile_rows = static_cast<uint32_t>(std::min<size_t>(m.rows, kPreparedFactors));
  const uint32_t tile_cols =
      static_cast<uint32_t>(std::clamp<size_t>(kPreparedFactors / tile_rows, 1, count));
  const size_t part = std::min(bytes, std::max(kMinPartBytes, kCachedOutputBytes / tile_rows / 64 * 64));
  std::unique_ptr<gf16_factor[]> prepared(new (std::nothrow) gf16_factor[size_t{tile_rows} * tile_cols]);
  if (!prepared) return gf16_status::memory;

  for (uint32_t row0 = 0; row0 < m.rows; row0 += tile_rows) {
    const uint32_t rows = std::min(tile_rows, m.rows - row0);
    for (uint32_t col0 = 0; col0 < count; col0 += tile_cols) {
      const uint32_t cols = std::min(tile_cols, count - col0);
      for (uint32_t k = 0; k < cols; ++k)
        for (uint32_t j = 0; j < rows; ++j)
          kernels.prepare(prepared[size_t{k} * rows + j], m.at(row0 + j, first + col0 + k));
      for (size_t at = 0; at < bytes; at += part) {
        const size_t length = std::min(part, bytes - at);
        for (uint32_t k = 0; k < cols; ++k) {
          const bool set = !add && col0 + k == 0;
          for (uint32_t j = 0; j < rows; ++j) {
            uint8_t* out = outputs[row0 + j] + at;
            const uint8_t* in = inputs[col0 + k] + at;
            const gf16_factor& f = prepared[size_t{k} * rows + j];
            (set ? kernels.mul : kernels.mul_add)(out, in, length, f);
          }
        }
      }
    }
  }
  return gf16_status::ok;
}
