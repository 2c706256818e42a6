// Coding one memory part with the block coder on one or more threads: the
// words of the given blocks in, the erased blocks' words out. The encoder
// and both decoders run on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "codec/block_coder.h"
#include "codec/coding_status.h"
#include "codec/coding_threads.h"

class block_corrector;

// Codeword length N for k + r symbols (the smallest power of two of at least
// k + r), computed as the block planning does.
uint32_t codeword_length(uint32_t source_count, uint32_t recovery_count);

// The codewords a coder solves: length 2^t, the given positions in input
// order, the erased ones; the values of the first `outputs` erasures are
// written. `syndromes` (at least the erasures) more than the erasures look
// for errors in the given words. The last `escaped_inputs` inputs carry
// escape bits (recovery blocks read with their replace values).
struct coding_pattern {
  int t = 0;
  std::vector<uint32_t> positions;
  std::vector<uint32_t> erased;
  uint32_t outputs = 0;
  uint32_t syndromes = 0;
  uint32_t escaped_inputs = 0;
};

class part_coder {
 public:
  part_coder() = default;
  ~part_coder() { threads_.stop(); }
  part_coder(const part_coder&) = delete;
  part_coder& operator=(const part_coder&) = delete;

  // Plans the pattern with its tables and per-thread scratch, for up to
  // `threads` threads, fewer when their scratch would take more than a
  // quarter of the memory budget.
  coding_status setup(const coding_pattern& pattern, int threads, simd_level simd,
                      uint32_t memory_budget);
  // The threads planned (the workers start with start()).
  int planned_threads() const { return planned_; }
  // Bytes the coder holds beside the block memory once started for parts of
  // up to part_words words.
  size_t memory_beside_blocks(size_t part_words) const;
  // Allocates the escape bits and block pointers for parts of up to
  // part_words words and starts the workers (no more than the part has
  // columns).
  coding_status start(size_t part_words);

  // Where the part's words are: set once the block memory is laid out.
  const uint16_t*& input(uint32_t i) { return inputs_[i]; }
  uint16_t*& output(uint32_t i) { return outputs_[i]; }
  // The escape bits of an escaped input (i counts all inputs) and of an
  // output, one bit per word of the part.
  uint32_t* input_escapes(uint32_t i) { return input_escapes_[i]; }
  uint32_t* output_escapes(uint32_t i) { return output_escapes_[i]; }

  // Solves words [0, words) of the part; with a corrector, words whose
  // given blocks hold errors are decoded by it. progress(words done) is
  // called on the main thread now and then; when it returns true the coding
  // stops, and so returns true.
  bool solve(size_t words, const std::function<bool(size_t)>& progress,
             block_corrector* corrector = nullptr);
  // body(i) on each coding thread i at once; returns when all are done.
  void run_on_all(const std::function<void(int)>& body) { threads_.run(body); }
  coding_threads& threads() { return threads_; }

 private:
  int planned_ = 1;
  const block_kernels* kernels_ = nullptr;
  block_plan plan_;
  std::vector<block_scratch> scratch_;
  uint32_t escaped_inputs_ = 0;
  std::vector<uint32_t> escapes_;
  std::vector<const uint16_t*> inputs_;
  std::vector<uint16_t*> outputs_;
  std::vector<uint32_t*> input_escapes_;
  std::vector<uint32_t*> output_escapes_;
  coding_threads threads_;
};
