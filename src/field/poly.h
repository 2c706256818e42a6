// Polynomials over GF(65537): p[0] is the degree d, p[1..d+1] the
// coefficients c0..cd, lowest degree first. The zero polynomial is degree 0
// with c0 = 0. Callers provide the room; nothing here allocates.
#pragma once

#include "field/gf.h"

// Value of p at x (Horner's rule).
gf_elem poly_eval(const gf_elem* p, gf_elem x);

// dst = p'. The source must have degree 1 or more; dst may not overlap it
// except when dst == src.
void poly_derivative(gf_elem* dst, const gf_elem* src);

// Lowers the degree over leading zero coefficients (never below 0).
void poly_trim(gf_elem* p);
