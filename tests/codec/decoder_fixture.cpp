/*
 * Builds the decoders' inputs and outputs from an encoded test set: the constructor encodes it,
 * opens the two recovery files and appends one span per byte group of each recovery block after
 * the source spans. `destinations` and `written` write and read `out.bin` as little-endian 16-bit
 * words, one slice per source block. The damage helpers overwrite single words in place, using the
 * same packet layout the constructor's spans assume.
 */
#include "decoder_fixture.h"

#include <filesystem>
#include <fstream>

#include "platform/platform.h"

namespace {

// Recovery blocks alternate between two files: even indices in vol0, odd in vol1.
std::u16string recovery_name(const test_set& set, uint32_t j) {
  return set.dir / (j % 2 == 0 ? u"set.vol0.pa3" : u"set.vol1.pa3");
}

// Opening with in|out never creates the file, so the path must already exist; the word goes in
// little-endian.
void write_word_at(const std::u16string& path, uint64_t at, uint16_t value) {
  std::fstream f(std::filesystem::path(path), std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(at));
  const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
  f.write(bytes, 2);
}

}  // namespace

block_words filled(uint32_t blocks, size_t words, uint32_t word) {
  return block_words(blocks, std::vector<uint32_t>(words, word));
}

decode_set::decode_set(test_set& s)
    : set(s), k(static_cast<uint32_t>(s.blocks.size())), r(s.recovery_count) {
  encoder_config config = set.config();
  config.threads = 2;
  config.simd = best_simd_level();
  set.encode(config);
  sources_ = set.sources;
  const uint32_t first = static_cast<uint32_t>(sources_.files.size());
  // These handles must stay open as long as the spans exist, since the spans reach the files only
  // through the stored pointers.
  for (uint32_t i = 0; i < 2; ++i) {
    recovery_[i].open(recovery_name(set, i), platform::OpenMode::read);
    sources_.files.push_back({u"", &recovery_[i]});
  }
  // A group is replace_range words (twice as many bytes), and a two-byte field comes before each
  // group's words. With replace_range 4, group is 8 and the span at byte 8 starts at body + 2 + 1
  // * 10 + 2 = body + 14.
  const uint32_t group = 2 * set.replace_range;
  for (uint32_t j = 0; j < r; ++j) {
    const uint64_t body = set.packet_at[j] + set.header.size() - 2;
    for (uint32_t at = 0; at < set.slice_size; at += group)
      sources_.add({first + j % 2, body + 2 + at / group * (group + 2) + 2, at,
                    std::min(group, set.slice_size - at), true});
    sources_.end_block();
  }
}

block_spans decode_set::sources_without(uint32_t b) const {
  block_spans out;
  out.files = sources_.files;
  for (uint32_t block = 0; block < sources_.block_count(); ++block) {
    // Block b keeps its place in the count but has no spans.
    if (block != b)
      for (uint32_t s = sources_.first[block]; s < sources_.first[block + 1]; ++s)
        out.add(sources_.spans[s]);
    out.end_block();
  }
  return out;
}

block_spans decode_set::destinations(const block_words& fill) const {
  std::ofstream out(std::filesystem::path(set.dir / u"out.bin"), std::ios::binary | std::ios::trunc);
  for (const auto& block : fill)
    for (uint32_t w : block) {
      // The mask keeps only the low 16 bits of each fill word, so every block must hold slice_size
      // / 2 words for the offsets below to match.
      const char bytes[2] = {static_cast<char>(w & 0xFF), static_cast<char>((w >> 8) & 0xFF)};
      out.write(bytes, 2);
    }
  block_spans spans;
  spans.files.push_back({set.dir / u"out.bin", nullptr});
  for (uint32_t b = 0; b < k; ++b) {
    spans.add({0, uint64_t{b} * set.slice_size, 0, set.slice_size});
    spans.end_block();
  }
  return spans;
}

block_words decode_set::written() const {
  std::ifstream in(std::filesystem::path(set.dir / u"out.bin"), std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  block_words out(k, std::vector<uint32_t>(set.slice_size / 2));
  for (uint32_t b = 0; b < k; ++b)
    for (size_t w = 0; w < out[b].size(); ++w) {
      const size_t at = size_t{b} * set.slice_size + 2 * w;
      out[b][w] = bytes[at] | bytes[at + 1] << 8;
    }
  return out;
}

block_words decode_set::source_words() const {
  block_words out;
  for (uint32_t b = 0; b < k; ++b) out.push_back(set.source_words(b));
  return out;
}

block_words decode_set::recovery_words() const {
  block_words out;
  for (uint32_t j = 0; j < r; ++j) out.push_back(set.symbols(j));
  return out;
}

void decode_set::damage_source(uint32_t b, size_t w, uint16_t value) {
  const uint32_t f = set.blocks[b].file;
  const size_t at = set.blocks[b].at + 2 * w;
  // Updating the in-memory copy too keeps the test set's view of the contents the same as the
  // file.
  set.contents[f][at] = static_cast<uint8_t>(value);
  set.contents[f][at + 1] = static_cast<uint8_t>(value >> 8);
  write_word_at(set.dir / set.names[f], at, value);
}

void decode_set::damage_recovery(uint32_t j, size_t w, uint16_t value) {
  const uint64_t body = set.packet_at[j] + set.header.size() - 2;
  const uint64_t group = set.replace_range;
  // Word w sits in group w / replace_range, past that group's two-byte field. With replace_range 4
  // and w = 5 this is body + 2 + 10 + 2 + 2 = body + 16, the same byte the constructor's second
  // span starts reading two bytes earlier.
  write_word_at(recovery_name(set, j), body + 2 + w / group * (2 * group + 2) + 2 + 2 * (w % group),
                value);
}
