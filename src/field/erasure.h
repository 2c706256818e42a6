// Solving the erased positions of a codeword.
//
// A codeword has N = 2^t elements c(0)..c(N-1). With r check symbols it
// satisfies, for j = 1..r, sum over p of c(p) * w^(p*j) = 0, w being the root
// of unity of length N. Position p is named by its exponent e = p * 2^(16-t),
// its locator is X = 3^e = w^p, and the array index of e is e >> (16 - t).
//
// Erasure counts are at most 32767 (the recovery-block limit) and below N,
// and the listed exponents are distinct.
#pragma once

#include "field/poly.h"
#include "field/workspace.h"

// Erasure locator: product over the listed positions of (1 - X x); 1 for no
// positions. dst needs count + 2 elements.
void erasure_locator(gf_elem* dst, const gf_elem* exps, uint32_t count, field_workspace& ws);

// 1 + S(1) x + ... + S(n) x^n with S(j) = sum over p of c(p) * w^(p*j); the
// constant 1 stands where the unconstrained sum of all symbols would be.
// n < 2^t; dst needs 2^t + 1 elements. The codeword is left alone.
void syndrome_poly(gf_elem* dst, const gf_elem* codeword, uint32_t n, int t);

// Length of the locator transform erasure_setup keeps for count erasures
// (0 when it keeps none): at most 4 * count, and at most 65536.
uint32_t erasure_transform_length(uint32_t count);

// Everything that depends only on the erasure pattern, built once and shared
// by every word position: the locator (count + 2 elements), the Forney
// factors X / locator'(X^-1) (count elements) and the scaled transform of the
// locator (erasure_transform_length(count) elements).
void erasure_setup(const gf_elem* exps, gf_elem* lambda, gf_elem* factors,
                   gf_elem* lambda_transform, uint32_t count, int t, field_workspace& ws);

// Writes the value of every erased position (which must hold 0 on entry) so
// that the first `count` syndromes vanish; the other positions are left alone.
void erasure_solve(gf_elem* codeword, const gf_elem* exps, const gf_elem* lambda,
                   const gf_elem* factors, const gf_elem* lambda_transform, uint32_t count,
                   int t, field_workspace& ws);
