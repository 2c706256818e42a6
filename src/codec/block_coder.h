// The block coder: solves the erased positions of every codeword of a block
// part at once. Each transform element is a column of kLanes words of a
// block part, so one butterfly serves all those codewords.
//
// For a codeword of length N = 2^t with R erasures (the code of
// field/erasure.h) the erased values are found as
//   1. syndromes S(j) = sum over given positions p of c(p) w^(pj), j = 1..C
//      (C = R, or more where errors are looked for): the positions are split
//      into L = N/M residue classes p = uL + v; each class is one transform
//      of length M and S(j) sums the L class transforms at j mod M times
//      w^(vj);
//   2. the evaluator (locator times syndromes modulo x^(C+1)) by one product
//      of transforms against the stored locator transform; its coefficients
//      past R vanish unless the given positions hold errors;
//   3. the evaluator's first R + 1 coefficients at the inverse locators of
//      the wanted erasures times their Forney factors: by a chirp transform
//      when the points form a short arc of the circle, else by residue
//      classes as in step 1.
// The result equals erasure_solve word by word. Erasures may lie anywhere,
// so the encoder and the decoders use the same plan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "codec/block_kernels.h"
#include "field/gf.h"

// Residue-class evaluation of a polynomial at a list of points w^m.
struct class_evaluation {
  int log_size = 0;                  // M = 2^log_size
  uint32_t classes = 0;              // L = N / M
  // Classes that hold coefficients, each with its coefficients (index into
  // the caller's inputs) and their places u inside the class transform.
  std::vector<uint32_t> class_id, class_begin, member_input, member_at;
  std::vector<uint32_t> class_nonzero;   // 1 + the highest place of each class
  std::vector<uint32_t> point_index;     // transform position of m mod M, per point
  std::vector<gf_elem> class_factors;    // w^(v m) for each listed class and point
};

struct block_plan {
  int t = 0;
  uint32_t inputs = 0;
  uint32_t erasures = 0;             // R, the locator's degree
  uint32_t syndrome_count = 0;       // C >= R
  uint32_t outputs = 0;              // the first erasures, whose values are written
  class_evaluation syndromes;        // given positions at w^1..w^C
  int product_log = 0;               // the evaluator's transform length T = 2^product_log
  std::vector<gf_elem> locator_transform;   // T values, scaled by 1/T
  bool chirp = false;
  // Chirp: the points m_i = m0 + q_i; transform length 2^chirp_log.
  int chirp_log = 0;
  std::vector<gf_elem> chirp_pre;          // R + 1 factors w^(i m0 - i(i-1)/2)
  std::vector<gf_elem> chirp_transform;    // transform of w^(n(n-1)/2), scaled
  class_evaluation evaluation;             // otherwise
  std::vector<uint32_t> output_index;      // where each erasure's value lands
  std::vector<gf_elem> output_factors;     // Forney factor (with chirp's w^-(q(q-1)/2))
  size_t scratch_elements = 0;             // per thread
  size_t accumulator_elements = 0;
};

// Builds the plan for codewords of length 2^t whose data positions are
// `positions` (in the order the inputs are passed to block_solve; other
// positions are 0) and whose erased positions are `erased`; the values of
// the first `outputs` of them are written, in that order. `syndromes` (at
// least erased_count) is how many syndromes the evaluator is formed from.
// The field tables must exist. Returns 0, or -1 when memory is short.
int block_plan_build(block_plan& plan, int t, const uint32_t* positions, uint32_t count,
                     const uint32_t* erased, uint32_t erased_count, uint32_t outputs,
                     uint32_t syndromes);

// Bytes the plan's tables hold.
size_t block_plan_bytes(const block_plan& plan);

// Scratch of one coding thread.
struct block_scratch {
  struct free_aligned {
    void operator()(gf_elem* p) const;
  };
  std::unique_ptr<gf_elem[], free_aligned> work, accumulator, classes;
  size_t bytes = 0;
};
// Returns 0, or -1 when memory is short (scratch.bytes tells how much was asked).
int block_scratch_alloc(block_scratch& scratch, const block_plan& plan);
// The bytes block_scratch_alloc asks for.
size_t block_scratch_bytes(const block_plan& plan);

// The words and escape bits of the inputs and outputs. Escape bitmaps hold
// one bit per word (bit i of entry i / 32), set where the value is 65536;
// input escapes may be absent (nullptr, or a null entry).
struct block_io {
  const uint16_t* const* inputs = nullptr;
  const uint32_t* const* input_escapes = nullptr;
  uint16_t* const* outputs = nullptr;
  uint32_t* const* output_escapes = nullptr;
};

// Solves words [begin, end) of the parts; begin is a multiple of kLanes.
// Outputs may share memory with inputs: each column is read whole before its
// results are written.
void block_solve(const block_plan& plan, const block_kernels& kernels, block_scratch& scratch,
                 const block_io& io, size_t begin, size_t end);

// The two steps of one column, words [word, word + lanes): the evaluator,
// left in the scratch; it returns the lanes (bit l for word + l) whose
// evaluator coefficients past the erasures' are not all 0, which means the
// given words hold errors (never set when the plan forms no more syndromes
// than erasures). Then the erased values from it.
uint32_t block_evaluate(const block_plan& plan, const block_kernels& kernels,
                        block_scratch& scratch, const block_io& io, size_t word, size_t lanes);
void block_store(const block_plan& plan, const block_kernels& kernels, block_scratch& scratch,
                 const block_io& io, size_t word, size_t lanes);
