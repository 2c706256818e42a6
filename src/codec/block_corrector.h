// Decoding damaged data word by word where it needs it. The block coder
// tells which words of a column have given blocks that hold errors (their
// syndromes past the erasures' do not vanish); those are decoded here with
// error_erasure_solve, errors and erasures together. Every other word keeps
// the erasure values the block coder stored, which are what that solve
// would give it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "codec/block_coder.h"
#include "codec/coding_status.h"
#include "codec/part_coder.h"
#include "field/workspace.h"

class block_corrector {
 public:
  // The pattern the part coder solves (its syndromes are the checks) and
  // its number of coding threads.
  coding_status setup(const coding_pattern& pattern, int threads);
  // Bytes the corrector holds.
  size_t memory() const;
  // Where corrected words of given input i go: the words it is read from,
  // writable. Inputs without a target (recovery blocks) are not kept.
  void set_target(uint32_t input, uint16_t* words) { targets_[input] = words; }
  // Forgets which inputs were corrected, for a new part.
  void begin_part();
  // Input i had a word corrected since begin_part.
  bool corrected(uint32_t input) const;
  // Word positions that could not be decoded: their erased words are 0 and
  // their given words stay as read.
  uint64_t failed_words() const;
  // Decodes the words of a column whose lanes are set (bit l: word + l);
  // called on coding thread `thread` (below the count given to setup).
  void correct(int thread, const block_io& io, size_t word, uint32_t lanes);

 private:
  struct thread_state {
    std::unique_ptr<field_workspace> workspace;
    std::vector<gf_elem> codeword;
    std::vector<uint8_t> corrected;
    uint64_t failed = 0;
  };
  gf_elem given_value(const block_io& io, uint32_t input, size_t word) const;

  int t_ = 0;
  uint32_t checks_ = 0;
  uint32_t outputs_ = 0;
  std::vector<uint32_t> positions_, erased_;
  std::vector<gf_elem> exps_, lambda_;
  std::vector<uint16_t*> targets_;
  std::vector<thread_state> threads_;
};
