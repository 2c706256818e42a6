// Scratch storage of the products, the erasure locator and the codeword
// solvers. Each coding thread owns one, allocated once per coder, so no
// thread needs a large stack. Contents never carry over between calls.
#pragma once

#include <memory>

#include "field/gf.h"

// Largest polynomial the coder forms: degree word plus 65536 coefficients
// (one full transform length).
inline constexpr uint32_t kPolyRoom = 65537;

struct field_workspace {
  gf_elem product[2][kPolyRoom];   // poly_mul both, poly_mul_trunc the first
  gf_elem levels[2][2 * kPolyRoom];  // erasure_locator: alternating product levels
  gf_elem solve[5][kPolyRoom];     // syndromes, locators, evaluators, roots
};

// nullptr when the memory cannot be had; the caller reports the size
// (sizeof(field_workspace)).
std::unique_ptr<field_workspace> field_workspace_new();
