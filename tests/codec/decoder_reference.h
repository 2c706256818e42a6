// The decoders word by word with the field module's codeword solvers: the
// oracle the block decoders are held to. Words are field elements as read
// (a recovery word equal to its group's replace value is 65536).
#pragma once

#include <cstdint>
#include <vector>

using block_words = std::vector<std::vector<uint32_t>>;

// Plain decoding: the erasures are the rebuilt source blocks and the
// recovery blocks not used; returns the solved words of every source block
// (the given ones as they were).
block_words reference_restore(uint32_t k, uint32_t r, const std::vector<uint32_t>& rebuilt,
                              const std::vector<uint32_t>& used, const block_words& sources,
                              const block_words& recovery);

// Errors and erasures: the lost source blocks (read as 0) and the missing
// recovery blocks are erasures, r syndromes; returns every source block's
// decoded words (a failed word position keeps what was read) and counts the
// failed positions.
block_words reference_correct(uint32_t k, uint32_t r, const std::vector<uint32_t>& lost,
                              const std::vector<uint32_t>& missing, const block_words& sources,
                              const block_words& recovery, uint64_t& failed);
