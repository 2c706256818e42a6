/*
 * Lays the lost columns, the present-source columns and an identity side by side, and reduces them
 * by Gauss-Jordan elimination run with the region kernels. The right part is then the decoding
 * matrix that gf16_combine applies. Both public functions run mark_lost: one uses the flags to
 * skip lost columns, the other to pick the present source pointers in the same order.
 */
#include "gf16/decode.h"

#include <algorithm>
#include <bit>
#include <new>

#include "gf16/constants.h"
#include "gf16/gf16.h"

// The elimination runs the region kernels over rows of 16-bit factors.
static_assert(std::endian::native == std::endian::little);

namespace {

uint8_t* row_bytes(gf16_matrix& a, uint32_t row, uint32_t col) {
  return reinterpret_cast<uint8_t*>(&a.at(row, col));
}

// Reduces the left n x n block of a to the identity by row operations
// applied across the whole width.
gf16_status eliminate(const gf16_kernels& kernels, gf16_matrix& a, uint32_t n) {
  gf16_factor f;
  for (uint32_t p = 0; p < n; ++p) {
    uint32_t q = p;
    while (q < n && a.at(q, p) == 0) ++q;
    if (q == n) return gf16_status::singular;
    if (q != p) std::swap_ranges(&a.at(q, 0), &a.at(q, 0) + a.cols, &a.at(p, 0));
    // Columns left of p are zero in row p: the operations start at p.
    const size_t bytes = size_t{a.cols - p} * 2;
    // Scaling the pivot row by its inverse turns the pivot into 1, in place, since the kernels
    // accept dst equal to src.
    kernels.prepare(f, gf16_inv(a.at(p, p)));
    gf16_region_mul(kernels, row_bytes(a, p, p), row_bytes(a, p, p), bytes, f);
    for (uint32_t r = 0; r < n; ++r) {
      if (r == p || a.at(r, p) == 0) continue;
      // The factor is prepared before row r changes; adding a(r,p) times the pivot row clears
      // a(r,p), because addition and subtraction are both XOR.
      kernels.prepare(f, a.at(r, p));
      gf16_region_mul_add(kernels, row_bytes(a, r, p), row_bytes(a, p, p), bytes, f);
    }
  }
  return gf16_status::ok;
}

// is_lost[i] for every source block i, checking the indexes.
gf16_status mark_lost(std::unique_ptr<bool[]>& is_lost, uint32_t source_count, const uint32_t* lost,
                      uint32_t lost_count) {
  if (source_count > kGf16Constants || lost_count > source_count) return gf16_status::bad_argument;
  // The flags start as false, so a second occurrence of an index is caught as a duplicate; a
  // zero-length array is not counted as a failed allocation.
  is_lost.reset(new (std::nothrow) bool[source_count]());
  if (!is_lost && source_count) return gf16_status::memory;
  for (uint32_t j = 0; j < lost_count; ++j) {
    if (lost[j] >= source_count || is_lost[lost[j]]) return gf16_status::bad_argument;
    is_lost[lost[j]] = true;
  }
  return gf16_status::ok;
}

}  // namespace

gf16_status gf16_decode_matrix(const gf16_kernels& kernels, gf16_matrix& m, uint32_t source_count,
                               const uint32_t* lost, uint32_t lost_count, const uint16_t* exponents) {
  std::unique_ptr<bool[]> is_lost;
  if (gf16_status s = mark_lost(is_lost, source_count, lost, lost_count); s != gf16_status::ok)
    return s;
  // n lost blocks are solved from source_count - n present sources and n recovery blocks, so there
  // are source_count inputs.
  const uint32_t n = lost_count, inputs = source_count;   // present sources + recovery blocks
  // [lost constants' powers | present constants' powers | identity], solved in place.
  gf16_matrix a;
  if (gf16_status s = gf16_matrix_make(a, n, n + inputs); s != gf16_status::ok) return s;
  for (uint32_t r = 0; r < n; ++r) {
    // Widened to 64 bits so that log times exponent, up to about 2^32, is not computed in int.
    const uint64_t e = exponents[r];
    for (uint32_t j = 0; j < n; ++j) a.at(r, j) = gf16_exp2(gf16_constant_log(lost[j]) * e);
    uint32_t col = n;
    for (uint32_t i = 0; i < source_count; ++i)
      if (!is_lost[i]) a.at(r, col++) = gf16_exp2(gf16_constant_log(i) * e);
    // col equals source_count here, so the identity fills the last n columns; for example, 5
    // sources with lost {1, 3} give columns 0-1 for the lost blocks, 2-4 for sources 0, 2 and 4,
    // and 5-6 for the identity.
    a.at(r, col + r) = 1;
  }
  if (gf16_status s = eliminate(kernels, a, n); s != gf16_status::ok) return s;
  if (gf16_status s = gf16_matrix_make(m, n, inputs); s != gf16_status::ok) return s;
  // The left block is now the identity, and the rest holds the inverse times [present powers |
  // identity], one row per lost block.
  for (uint32_t r = 0; r < n; ++r) std::copy_n(&a.at(r, n), inputs, &m.at(r, 0));
  return gf16_status::ok;
}

gf16_status gf16_decode(const gf16_kernels& kernels, const uint8_t* const* sources,
                        uint32_t source_count, const uint32_t* lost, uint32_t lost_count,
                        const uint8_t* const* recovery, const uint16_t* exponents,
                        uint8_t* const* outputs, size_t bytes) {
  gf16_matrix m;
  if (gf16_status s = gf16_decode_matrix(kernels, m, source_count, lost, lost_count, exponents);
      s != gf16_status::ok)
    return s;
  std::unique_ptr<const uint8_t*[]> inputs(new (std::nothrow) const uint8_t*[m.cols]);
  if (!inputs && m.cols) return gf16_status::memory;
  std::unique_ptr<bool[]> is_lost;
  if (gf16_status s = mark_lost(is_lost, source_count, lost, lost_count); s != gf16_status::ok)
    return s;
  uint32_t col = 0;
  for (uint32_t i = 0; i < source_count; ++i)
    if (!is_lost[i]) inputs[col++] = sources[i];
  std::copy_n(recovery, lost_count, inputs.get() + col);
  // Overwrites the outputs because add is false; with nothing lost the matrix has no rows and
  // nothing is written.
  return gf16_combine(kernels, m, 0, m.cols, inputs.get(), outputs, bytes, false);
}
