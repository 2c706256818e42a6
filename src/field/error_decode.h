// Decoding a codeword with erasures (known positions) and errors (wrong
// symbols at unknown positions). Codewords, exponents and syndromes are those
// of erasure.h.
#pragma once

#include "field/poly.h"
#include "field/workspace.h"

// Berlekamp-Massey over the modified syndromes T(count+1)..T(n) of `syn`
// (a polynomial of degree n or lower after trimming; missing coefficients
// are 0). Writes the error locator sigma (sigma(0) = 1, degree word L, the
// leading coefficients may be 0) and the evaluator omega = sigma * T modulo
// x^(n+1), and returns L. sigma and work need n - count + 2 elements, omega
// 65537; work is scratch.
uint32_t berlekamp_massey(gf_elem* sigma, gf_elem* omega, const gf_elem* syn, uint32_t n,
                          uint32_t count, gf_elem* work, field_workspace& ws);

// Corrects the codeword in place from its first n syndromes: the `count`
// erased positions (whatever they hold) and up to (n - count) / 2 errors.
// lambda is the erasure locator of exps (erasure_locator; unused when count
// is 0). Returns 0 when all n syndromes are 0 (nothing changed), otherwise
// the number of corrected positions (erasures plus errors), or -1 when there
// are more erasures than syndromes or the errors cannot be located; on -1 the
// codeword is unchanged.
int error_erasure_solve(gf_elem* codeword, const gf_elem* exps, const gf_elem* lambda,
                        uint32_t count, uint32_t n, int t, field_workspace& ws);
