/*
 * Decodes, word by word, the codewords the block coder flagged as holding errors. setup copies the
 * pattern, builds the erasure locator once, and gives each coding thread its own workspace,
 * codeword buffer and corrected flags, so threads share only read-only tables and targets.
 * begin_part clears the flags for a part, while corrected and failed_words merge per-thread
 * results. setup must run before set_target and correct, since it sizes targets_ and threads_.
 */
#include "codec/block_corrector.h"

#include <algorithm>
#include <new>

#include "codec/try_assign.h"
#include "field/erasure.h"
#include "field/error_decode.h"

coding_status block_corrector::setup(const coding_pattern& pattern, int threads) {
  t_ = pattern.t;
  checks_ = pattern.syndromes;
  outputs_ = pattern.outputs;
  const uint32_t inputs = static_cast<uint32_t>(pattern.positions.size());
  const uint32_t erasures = static_cast<uint32_t>(pattern.erased.size());
  const size_t length = size_t{1} << t_;
  try {
    positions_ = pattern.positions;
    erased_ = pattern.erased;
    exps_.assign(erasures, 0);
    lambda_.assign(erasures + 2, 0);
    targets_.assign(inputs, nullptr);
    threads_.clear();
    // At least one thread state, even for threads of 0 or less.
    threads_.resize(static_cast<size_t>(std::max(threads, 1)));
  } catch (const std::bad_alloc&) {
    return memory_failure(size_t{inputs} * (sizeof(uint32_t) + sizeof(void*)) +
                          size_t{erasures} * 3 * sizeof(uint32_t));
  }
  for (thread_state& state : threads_) {
    state.workspace = field_workspace_new();
    if (!state.workspace) return memory_failure(sizeof(field_workspace));
    if (!try_assign(state.codeword, length, 0u) || !try_assign(state.corrected, inputs, uint8_t{0}))
      return memory_failure(length * sizeof(gf_elem) + inputs);
  }
  // Shifting by 16 - t turns a position into a field exponent: for t = 4, position 3 becomes 3 <<
  // 12.
  for (uint32_t i = 0; i < erasures; ++i) exps_[i] = erased_[i] << (16 - t_);
  erasure_locator(lambda_.data(), exps_.data(), erasures, *threads_[0].workspace);
  return {};
}

size_t block_corrector::memory() const {
  size_t bytes = (positions_.size() + erased_.size() + exps_.size() + lambda_.size()) *
                     sizeof(uint32_t) +
                 targets_.size() * sizeof(void*);
  for (const thread_state& state : threads_)
    bytes += sizeof(field_workspace) + state.codeword.size() * sizeof(gf_elem) +
             state.corrected.size();
  return bytes;
}

void block_corrector::begin_part() {
  for (thread_state& state : threads_) std::fill(state.corrected.begin(), state.corrected.end(), 0);
}

bool block_corrector::corrected(uint32_t input) const {
  for (const thread_state& state : threads_)
    if (state.corrected[input]) return true;
  return false;
}

uint64_t block_corrector::failed_words() const {
  uint64_t failed = 0;
  for (const thread_state& state : threads_) failed += state.failed;
  return failed;
}

gf_elem block_corrector::given_value(const block_io& io, uint32_t input, size_t word) const {
  const uint32_t* escapes = io.input_escapes ? io.input_escapes[input] : nullptr;
  // A set escape bit means the word is 65536, which 16 bits cannot hold.
  if (escapes && ((escapes[word / 32] >> (word % 32)) & 1)) return 65536;
  return io.inputs[input][word];
}

void block_corrector::correct(int thread, const block_io& io, size_t word, uint32_t lanes) {
  thread_state& state = threads_[thread];
  gf_elem* codeword = state.codeword.data();
  const uint32_t inputs = static_cast<uint32_t>(positions_.size());
  // lanes &= lanes - 1 clears the lowest set bit, and ctz gives its offset, so 0b101 visits word
  // and word + 2.
  for (; lanes; lanes &= lanes - 1) {
    const size_t w = word + static_cast<size_t>(__builtin_ctz(lanes));
    // Positions that are not inputs must read 0, so the buffer is cleared for each word.
    std::fill(state.codeword.begin(), state.codeword.end(), 0u);
    for (uint32_t i = 0; i < inputs; ++i) codeword[positions_[i]] = given_value(io, i, w);
    if (error_erasure_solve(codeword, exps_.data(), lambda_.data(),
                            static_cast<uint32_t>(exps_.size()), checks_, t_,
                            *state.workspace) < 0) {
      // The codeword stays as it was: its erased words 0.
      ++state.failed;
      // Erased outputs are written as 0, and given words are left as read.
      for (uint32_t j = 0; j < outputs_; ++j) io.outputs[j][w] = 0;
      continue;
    }
    for (uint32_t j = 0; j < outputs_; ++j)
      io.outputs[j][w] = static_cast<uint16_t>(codeword[erased_[j]]);
    for (uint32_t i = 0; i < inputs; ++i) {
      const gf_elem value = codeword[positions_[i]];
      // Only inputs that have a target and whose value the solve changed are written and flagged.
      if (targets_[i] == nullptr || value == given_value(io, i, w)) continue;
      targets_[i][w] = static_cast<uint16_t>(value);
      state.corrected[i] = 1;
    }
  }
}
