// Polynomial products, by the schoolbook sum while one factor is small
// (degree 128 or less) and through transforms above that.
#pragma once

#include "field/poly.h"
#include "field/workspace.h"

// dst = A * B, trimmed (a zero factor gives the zero polynomial).
// deg A + deg B <= 65536; dst needs deg A + deg B + 2 elements and must not
// overlap A or B.
void poly_mul(gf_elem* dst, const gf_elem* a, const gf_elem* b, field_workspace& ws);

// dst = A * B modulo x^(n+1), trimmed. min(deg A, n) + min(deg B, n) <= 65535.
// dst works in place: it needs 1 + max(n + 1, 2^s) elements, 2^s being the
// smallest power of two above min(deg A, n) + min(deg B, n) (65537 always
// suffices). dst may be the same array as B, not A.
void poly_mul_trunc(gf_elem* dst, const gf_elem* a, const gf_elem* b, uint32_t n,
                    field_workspace& ws);
