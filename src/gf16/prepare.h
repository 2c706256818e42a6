// Preparation of a multiplier for the SIMD kernels, shared by their builds.
#pragma once

#include <cstdint>

#include "gf16/region.h"

// Fills f.nibbles for c.
void gf16_prepare_nibbles(gf16_factor& f, uint16_t c);
// Fills f.affine for c.
void gf16_prepare_affine(gf16_factor& f, uint16_t c);
