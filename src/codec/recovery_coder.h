// Computing and storing the recovery words of one memory part: either word
// by word with the codeword solver of the field module (the reference), or
// with the block coder on one or more threads. Both leave the same words and
// replace values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "codec/coding_status.h"
#include "codec/part_coder.h"
#include "field/workspace.h"

// The part in memory: block b's words at slots + b * stride (sources in,
// recovery blocks 0..r-1 out, in place), groups of group_words words from
// the part's start (the part's last group may be shorter), and the replace
// value of group g of recovery block j at values[g * r + j].
struct part_view {
  uint16_t* slots = nullptr;
  size_t stride = 0;
  size_t words = 0;
  size_t group_words = 0;
  uint16_t* values = nullptr;
};

class recovery_coder {
 public:
  // Plans the code for k sources and r recovery blocks.
  coding_status setup(uint32_t k, uint32_t r, int threads, bool reference, simd_level simd,
                      uint32_t memory_budget);
  // Bytes the coder holds beside the block memory once started for parts of
  // up to part_words words.
  size_t memory_beside_blocks(size_t part_words) const;
  // Allocates what parts of up to part_words words need and starts the
  // worker.
  coding_status start(size_t part_words);
  // Codes the part. progress(words done in the part) is called on the main
  // thread now and then; when it returns true the coding stops, and so
  // returns true.
  bool code(const part_view& part, const std::function<bool(size_t)>& progress);
  coding_threads& threads() { return blocks_.threads(); }

 private:
  bool code_reference(const part_view& part, const std::function<bool(size_t)>& progress);
  bool code_blocks(const part_view& part, const std::function<bool(size_t)>& progress);

  uint32_t k_ = 0, r_ = 0;
  int t_ = 0;
  bool reference_ = false;
  // Reference: one codeword and the solver's tables.
  std::unique_ptr<field_workspace> workspace_;
  std::vector<gf_elem> codeword_, exps_, lambda_, factors_, lambda_transform_, symbols_;
  part_coder blocks_;
};
