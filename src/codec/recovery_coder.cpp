/*
 * Computes the recovery words of each memory part in one of two ways, chosen at setup. The first
 * is a part_coder pattern with the sources as inputs and the last r codeword positions as
 * erasures. The second is the field module's codeword solver, with its tables prepared once. setup
 * comes first, then start, then code for each part. Either path fills the recovery slots and one
 * replace value per group and recovery block.
 */
#include "codec/recovery_coder.h"

#include <algorithm>
#include <bit>

#include "codec/replace_value.h"
#include "codec/try_assign.h"
#include "field/erasure.h"

coding_status recovery_coder::setup(uint32_t k, uint32_t r, int threads, bool reference,
                                    simd_level simd, uint32_t memory_budget) {
  k_ = k;
  r_ = r;
  reference_ = reference;
  const uint32_t length = codeword_length(k, r);
  t_ = std::countr_zero(length);
  // Setting syndromes equal to the erasures adds no check for errors in the source words, and no
  // input carries escape bits.
  if (!reference) {
    coding_pattern pattern;
    pattern.t = t_;
    if (!try_assign(pattern.positions, k, 0u) || !try_assign(pattern.erased, r, 0u))
      return memory_failure((uint64_t{k} + r) * sizeof(uint32_t));
    for (uint32_t b = 0; b < k; ++b) pattern.positions[b] = b;
    for (uint32_t j = 0; j < r; ++j) pattern.erased[j] = length - r + j;
    pattern.outputs = pattern.syndromes = r;
    return blocks_.setup(pattern, threads, simd, memory_budget);
  }
  workspace_ = field_workspace_new();
  if (!workspace_) return memory_failure(sizeof(field_workspace));
  const size_t transform = std::max<size_t>(erasure_transform_length(r), 1);
  if (!try_assign(codeword_, length, 0u) || !try_assign(exps_, r, 0u) ||
      !try_assign(lambda_, r + 2, 0u) || !try_assign(factors_, r, 0u) ||
      !try_assign(lambda_transform_, transform, 0u) || !try_assign(symbols_, r, 0u))
    return memory_failure((size_t{length} + 3 * r + 2 + transform) * sizeof(gf_elem));
  // Each erased position is shifted left by 16 - t. With N = 16 (t = 4) and r = 3, positions 13,
  // 14 and 15 become 13 << 12, 14 << 12 and 15 << 12.
  for (uint32_t j = 0; j < r; ++j) exps_[j] = (length - r + j) << (16 - t_);
  erasure_setup(exps_.data(), lambda_.data(), factors_.data(), lambda_transform_.data(), r, t_,
                *workspace_);
  return {};
}

size_t recovery_coder::memory_beside_blocks(size_t part_words) const {
  if (!reference_) return blocks_.memory_beside_blocks(part_words);
  return sizeof(field_workspace) +
         (codeword_.size() + exps_.size() + lambda_.size() + factors_.size() +
          lambda_transform_.size() + symbols_.size()) *
             sizeof(gf_elem);
}

coding_status recovery_coder::start(size_t part_words) {
  return reference_ ? coding_status{} : blocks_.start(part_words);
}

bool recovery_coder::code(const part_view& part, const std::function<bool(size_t)>& progress) {
  // Every replace value of the part starts at 0xFFFF, one per group per recovery block. For
  // example, 100 words in groups of 32 make 4 groups, so 4r entries.
  std::fill(part.values, part.values + (part.words + part.group_words - 1) / part.group_words * r_,
            uint16_t{0xFFFF});
  return reference_ ? code_reference(part, progress) : code_blocks(part, progress);
}

bool recovery_coder::code_reference(const part_view& part,
                                    const std::function<bool(size_t)>& progress) {
  const uint32_t length = 1u << t_;
  for (size_t w = 0; w < part.words; ++w) {
    for (uint32_t b = 0; b < k_; ++b) codeword_[b] = part.slots[b * part.stride + w];
    // The positions from k up are cleared again for each word, since the previous solve left
    // recovery words in the last r of them.
    std::fill(codeword_.begin() + k_, codeword_.end(), 0u);
    erasure_solve(codeword_.data(), exps_.data(), lambda_.data(), factors_.data(),
                  lambda_transform_.data(), r_, t_, *workspace_);
    std::copy(codeword_.begin() + (length - r_), codeword_.end(), symbols_.begin());
    const size_t group = w / part.group_words;
    // The word's group gives the group's first word and its row of values, so the store can update
    // that group's replace values.
    store_recovery_symbols(part.slots, symbols_.data(), r_, part.stride, w,
                           group * part.group_words, part.values + group * r_);
    if (progress(w + 1)) return true;
  }
  return false;
}

bool recovery_coder::code_blocks(const part_view& part, const std::function<bool(size_t)>& progress) {
  // The recovery blocks overwrite the sources in place, slot by slot.
  for (uint32_t b = 0; b < k_; ++b) blocks_.input(b) = part.slots + b * part.stride;
  for (uint32_t j = 0; j < r_; ++j) blocks_.output(j) = part.slots + j * part.stride;
  if (blocks_.solve(part.words, progress)) return true;

  // Replace values, group by group; the blocks split between the threads.
  const int threads = blocks_.threads().count();
  const size_t groups = (part.words + part.group_words - 1) / part.group_words;
  blocks_.run_on_all([&](int id) {
    size_t first, last;
    // The threads split the r recovery blocks rather than the groups, so each values entry is
    // written by exactly one thread.
    thread_share(r_, id, threads, 1, first, last);
    for (size_t g = 0; g < groups; ++g) {
      const size_t start = g * part.group_words;
      const size_t count = std::min(part.group_words, part.words - start);
      for (size_t j = first; j < last; ++j)
        part.values[g * r_ + j] =
            store_group_words(blocks_.output(j) + start, count, blocks_.output_escapes(j), start);
    }
  });
  return progress(part.words);
}
