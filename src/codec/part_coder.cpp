#include "codec/part_coder.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <new>

#include "codec/replace_value.h"
#include "codec/try_assign.h"
#include "field/erasure.h"

namespace {

// Columns between two looks at the progress and the stop flag.
constexpr size_t kBandWords = 64 * kLanes;

}  // namespace

uint32_t codeword_length(uint32_t source_count, uint32_t recovery_count) {
  const uint32_t twice = 2 * (source_count + recovery_count);
  if (twice != 65536 && twice >= 65535) return 65536;
  uint32_t n = 65536;
  while (n >= twice) n /= 2;
  return n;
}

part_coder::~part_coder() { worker_.stop(); }

coding_status part_coder::setup(uint32_t k, uint32_t r, int threads, bool reference, simd_level simd) {
  k_ = k;
  r_ = r;
  threads_ = threads > 1 ? 2 : 1;
  reference_ = reference;
  const uint32_t length = codeword_length(k, r);
  t_ = std::countr_zero(length);
  std::vector<uint32_t> erased(r);
  for (uint32_t j = 0; j < r; ++j) erased[j] = length - r + j;
  if (reference) {
    workspace_ = field_workspace_new();
    if (!workspace_) return memory_failure(sizeof(field_workspace));
    const size_t transform = std::max<size_t>(erasure_transform_length(r), 1);
    if (!try_assign(codeword_, length, 0u) || !try_assign(exps_, r, 0u) ||
        !try_assign(lambda_, r + 2, 0u) || !try_assign(factors_, r, 0u) ||
        !try_assign(lambda_transform_, transform, 0u) || !try_assign(symbols_, r, 0u))
      return memory_failure((size_t{length} + 3 * r + 2 + transform) * sizeof(gf_elem));
    for (uint32_t j = 0; j < r; ++j) exps_[j] = erased[j] << (16 - t_);
    erasure_setup(exps_.data(), lambda_.data(), factors_.data(), lambda_transform_.data(), r, t_,
                  *workspace_);
    return {};
  }
  kernels_ = &kernels_for(simd);
  std::vector<uint32_t> positions(k);
  for (uint32_t b = 0; b < k; ++b) positions[b] = b;
  // The plan's tables stay well below 64 elements per codeword position.
  if (block_plan_build(plan_, t_, positions.data(), k, erased.data(), r) != 0)
    return memory_failure(size_t{length} * 64 * sizeof(gf_elem));
  for (int i = 0; i < threads_; ++i)
    if (block_scratch_alloc(scratch_[i], plan_) != 0) return memory_failure(scratch_[i].bytes);
  return {};
}

size_t part_coder::memory_beside_blocks(size_t part_words) const {
  if (reference_) {
    return sizeof(field_workspace) +
           (codeword_.size() + exps_.size() + lambda_.size() + factors_.size() +
            lambda_transform_.size() + symbols_.size()) *
               sizeof(gf_elem);
  }
  const size_t escapes = (part_words + 31) / 32 * sizeof(uint32_t) * r_;
  const size_t pointers = (size_t{k_} + 2 * r_) * sizeof(void*);
  return block_plan_bytes(plan_) + scratch_[0].bytes + scratch_[1].bytes + escapes + pointers;
}

coding_status part_coder::start(size_t part_words) {
  if (!reference_) {
    escape_stride_ = (part_words + 31) / 32;
    if (!try_assign(escapes_, escape_stride_ * r_, 0u) ||
        !try_assign(inputs_, k_, static_cast<const uint16_t*>(nullptr)) ||
        !try_assign(outputs_, r_, static_cast<uint16_t*>(nullptr)) ||
        !try_assign(output_escapes_, r_, static_cast<uint32_t*>(nullptr)))
      return memory_failure((escape_stride_ * sizeof(uint32_t) + 2 * sizeof(void*)) * r_ +
                           k_ * sizeof(void*));
    if (threads_ > 1 && part_words > 1 && !worker_.start())
      return coding_failure(coding_fault::worker_thread);
  }
  return {};
}

bool part_coder::code(const part_view& part, const std::function<bool(size_t)>& progress) {
  std::fill(part.values, part.values + (part.words + part.group_words - 1) / part.group_words * r_,
            uint16_t{0xFFFF});
  return reference_ ? code_reference(part, progress) : code_blocks(part, progress);
}

bool part_coder::code_reference(const part_view& part, const std::function<bool(size_t)>& progress) {
  const uint32_t length = 1u << t_;
  for (size_t w = 0; w < part.words; ++w) {
    for (uint32_t b = 0; b < k_; ++b) codeword_[b] = part.slots[b * part.stride + w];
    std::fill(codeword_.begin() + k_, codeword_.end(), 0u);
    erasure_solve(codeword_.data(), exps_.data(), lambda_.data(), factors_.data(),
                  lambda_transform_.data(), r_, t_, *workspace_);
    std::copy(codeword_.begin() + (length - r_), codeword_.end(), symbols_.begin());
    const size_t group = w / part.group_words;
    store_recovery_symbols(part.slots, symbols_.data(), r_, part.stride, w,
                           group * part.group_words, part.values + group * r_);
    if (progress(w + 1)) return true;
  }
  return false;
}

bool part_coder::code_blocks(const part_view& part, const std::function<bool(size_t)>& progress) {
  const bool two = worker_.running();
  for (uint32_t b = 0; b < k_; ++b) inputs_[b] = part.slots + b * part.stride;
  for (uint32_t j = 0; j < r_; ++j) {
    outputs_[j] = part.slots + j * part.stride;
    output_escapes_[j] = escapes_.data() + j * escape_stride_;
  }
  block_io io;
  io.inputs = inputs_.data();
  io.outputs = outputs_.data();
  io.output_escapes = output_escapes_.data();

  // The columns split in two halves at a multiple of 32 words, so that the
  // threads never share a word of the escape bits.
  const size_t half = two ? (part.words / 2 + kLanes - 1) / kLanes * kLanes : part.words;
  std::atomic<bool> stop{false};
  worker_.run([&](int id) {
    const size_t begin = id == 0 ? 0 : std::min(half, part.words);
    const size_t end = id == 0 ? std::min(half, part.words) : part.words;
    block_scratch& scratch = scratch_[two ? id : 0];
    for (size_t at = begin; at < end && !stop; at += kBandWords) {
      block_solve(plan_, *kernels_, scratch, io, at, std::min(end, at + kBandWords));
      if (id == 0) {
        const size_t done = std::min(part.words, (at + kBandWords) * (two ? 2 : 1));
        if (progress(done)) stop = true;
      }
    }
  });
  if (stop) return true;

  // Replace values, group by group; the blocks split between the threads.
  const size_t groups = (part.words + part.group_words - 1) / part.group_words;
  worker_.run([&](int id) {
    const uint32_t first = two && id == 1 ? r_ / 2 : 0;
    const uint32_t last = two && id == 0 ? r_ / 2 : r_;
    if (!two && id == 1) return;
    for (size_t g = 0; g < groups; ++g) {
      const size_t start = g * part.group_words;
      const size_t count = std::min(part.group_words, part.words - start);
      for (uint32_t j = first; j < last; ++j)
        part.values[g * r_ + j] =
            store_group_words(outputs_[j] + start, count, output_escapes_[j], start);
    }
  });
  return progress(part.words);
}
