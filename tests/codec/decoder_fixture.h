// An encoded test set opened for the decoders: its source spans followed by
// the recovery blocks read through the open recovery files, a destination
// file with one slice-sized place per source block, and damage done to the
// files the decoders read.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/block_spans.h"
#include "decoder_reference.h"
#include "encoder_fixture.h"

class decode_set {
 public:
  // Encodes the set (fast coder) and opens its recovery files.
  explicit decode_set(test_set& set);

  // The k source blocks, then the r recovery blocks.
  const block_spans& sources() const { return sources_; }
  // The same without any span for block b (a block of zero bytes).
  block_spans sources_without(uint32_t b) const;
  // out.bin, block b's place filled with fill[b]'s words.
  block_spans destinations(const block_words& fill) const;
  block_words written() const;   // out.bin's words per block

  // The words as the files hold them now (recovery escapes as 65536).
  block_words source_words() const;
  block_words recovery_words() const;
  // Overwrites word w of source block b (a full-slice block) or of recovery
  // block j in its file.
  void damage_source(uint32_t b, size_t w, uint16_t value);
  void damage_recovery(uint32_t j, size_t w, uint16_t value);

  test_set& set;
  const uint32_t k, r;

 private:
  platform::File recovery_[2];
  block_spans sources_;
};

// A fill of every block with one word.
block_words filled(uint32_t blocks, size_t words, uint32_t word);
