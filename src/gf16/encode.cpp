/*
 * Fills each row with 2 raised to each source's constant log times the row's exponent, then
 * applies the matrix to all source blocks in one call, overwriting the recovery blocks.
 */
#include "gf16/encode.h"

#include "gf16/constants.h"
#include "gf16/gf16.h"

gf16_status gf16_encode_matrix(gf16_matrix& m, uint32_t source_count, const uint16_t* exponents,
                               uint32_t recovery_count) {
  if (source_count > kGf16Constants) return gf16_status::bad_argument;
  if (gf16_status s = gf16_matrix_make(m, recovery_count, source_count); s != gf16_status::ok)
    return s;
  for (uint32_t r = 0; r < recovery_count; ++r)
    for (uint32_t i = 0; i < source_count; ++i)
      m.at(r, i) = gf16_exp2(uint64_t{gf16_constant_log(i)} * exponents[r]);
  return gf16_status::ok;
}

gf16_status gf16_encode(const gf16_kernels& kernels, const uint8_t* const* sources,
                        uint32_t source_count, const uint16_t* exponents, uint32_t recovery_count,
                        uint8_t* const* recovery, size_t bytes) {
  gf16_matrix m;
  if (gf16_status s = gf16_encode_matrix(m, source_count, exponents, recovery_count); s != gf16_status::ok)
    return s;
  return gf16_combine(kernels, m, 0, source_count, sources, recovery, bytes, false);
}
