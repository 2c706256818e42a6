/*
 * Decodes one word position at a time. Each position becomes a codeword with the sources at
 * positions 0..k-1, the recovery blocks in the top r positions and every erased position set to 0,
 * and that codeword goes to the field module's erasure or error-and-erasure solver. The erasure
 * exponents are set up once per call and reused for every word.
 */
#include "decoder_reference.h"

#include <algorithm>
#include <bit>
#include <memory>

#include "codec/field_tables.h"
#include "codec/part_coder.h"
#include "field/erasure.h"
#include "field/error_decode.h"
#include "field/workspace.h"

namespace {

struct codeword_shape {
  uint32_t length;
  int t;
  // countr_zero gives t because the codeword length is a power of two.
  explicit codeword_shape(uint32_t k, uint32_t r)
      : length(codeword_length(k, r)), t(std::countr_zero(codeword_length(k, r))) {}
  // With t = 3, position 5 maps to 5 << 13 = 40960.
  uint32_t exponent(uint32_t position) const { return position << (16 - t); }
};

// The codeword of word w: the sources and recovery blocks, erased ones 0.
std::vector<gf_elem> codeword_at(const codeword_shape& shape, uint32_t r, size_t w,
                                 const block_words& sources, const block_words& recovery,
                                 const std::vector<uint32_t>& erased_positions) {
  std::vector<gf_elem> c(shape.length, 0);
  for (size_t b = 0; b < sources.size(); ++b) c[b] = sources[b][w];
  // Positions from k up to length - r are neither source nor recovery and stay 0.
  for (uint32_t j = 0; j < r; ++j) c[shape.length - r + j] = recovery[j][w];
  for (uint32_t p : erased_positions) c[p] = 0;
  return c;
}

std::vector<uint32_t> erased_positions(const codeword_shape& shape, uint32_t r,
                                       const std::vector<uint32_t>& sources,
                                       const std::vector<uint32_t>& recovery) {
  // Source positions come first and recovery positions after them. The exponents follow this same
  // order.
  std::vector<uint32_t> positions = sources;
  for (uint32_t j : recovery) positions.push_back(shape.length - r + j);
  return positions;
}

}  // namespace

block_words reference_restore(uint32_t k, uint32_t r, const std::vector<uint32_t>& rebuilt,
                              const std::vector<uint32_t>& used, const block_words& sources,
                              const block_words& recovery) {
  // Kept alive for the whole decode.
  const field_tables tables;
  const codeword_shape shape(k, r);
  std::vector<uint32_t> unused;
  for (uint32_t j = 0; j < r; ++j)
    if (std::find(used.begin(), used.end(), j) == used.end()) unused.push_back(j);
  // The solver is set up for exactly r erasures, so rebuilt must have as many entries as used.
  // With r = 3 and used {0, 2}, unused is {1}, so rebuilt must hold two blocks.
  const std::vector<uint32_t> positions = erased_positions(shape, r, rebuilt, unused);
  std::unique_ptr<field_workspace> ws = field_workspace_new();
  std::vector<gf_elem> exps, lambda(r + 2), factors(r),
      transform(std::max<uint32_t>(erasure_transform_length(r), 1));
  for (uint32_t p : positions) exps.push_back(shape.exponent(p));
  erasure_setup(exps.data(), lambda.data(), factors.data(), transform.data(), r, shape.t, *ws);
  // Given blocks are copied unchanged. Only the rebuilt ones are overwritten, and k must be at
  // least 1 for sources[0].
  block_words out = sources;
  for (size_t w = 0; w < sources[0].size(); ++w) {
    std::vector<gf_elem> c = codeword_at(shape, r, w, sources, recovery, positions);
    erasure_solve(c.data(), exps.data(), lambda.data(), factors.data(), transform.data(), r,
                  shape.t, *ws);
    for (uint32_t b : rebuilt) out[b][w] = c[b];
  }
  return out;
}

block_words reference_correct(uint32_t k, uint32_t r, const std::vector<uint32_t>& lost,
                              const std::vector<uint32_t>& missing, const block_words& sources,
                              const block_words& recovery, uint64_t& failed) {
  const field_tables tables;
  const codeword_shape shape(k, r);
  // Unlike the restore, any number of erasures is allowed here. The solver gets all r syndromes,
  // which leaves r minus the erasure count for locating errors.
  const std::vector<uint32_t> positions = erased_positions(shape, r, lost, missing);
  const uint32_t count = static_cast<uint32_t>(positions.size());
  std::unique_ptr<field_workspace> ws = field_workspace_new();
  std::vector<gf_elem> exps, lambda(count + 2);
  for (uint32_t p : positions) exps.push_back(shape.exponent(p));
  erasure_locator(lambda.data(), exps.data(), count, *ws);
  block_words out = sources;
  failed = 0;
  for (size_t w = 0; w < sources[0].size(); ++w) {
    std::vector<gf_elem> c = codeword_at(shape, r, w, sources, recovery, positions);
    // A failed solve is counted, but c is copied back for every source block either way.
    if (error_erasure_solve(c.data(), exps.data(), lambda.data(), count, r, shape.t, *ws) < 0)
      ++failed;
    for (uint32_t b = 0; b < k; ++b) out[b][w] = c[b];
  }
  return out;
}
