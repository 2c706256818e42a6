/*
 * Builds an on-disk recovery set for the encoder tests. The constructor writes the input files and
 * maps their bytes into source blocks: whole slices first, then tails packed across files. It also
 * builds the packet template, whose body length depends on the slice's group count. encode() lays
 * out two recovery files, hands the map, template and slots to the encoder, and then writes the
 * headers. symbols() and source_words() read results back and rebuild the inputs word by word;
 * both need packet_at, which only encode() fills.
 */
#include "encoder_fixture.h"

#include <fstream>
#include <random>

#include "checksum/crc.h"
#include "platform/platform.h"

namespace {

constexpr uint64_t kLeadIn = 37;   // bytes before the first packet of each recovery file

// Writes the most significant 7-bit group first and sets the top bit on every byte but the last,
// so 300 gives 0x82 0x2C; five groups cover any 32-bit value.
void put_varint(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = v & 0x7F;
    v >>= 7;
  } while (v);
  while (n > 1) out.push_back(groups[--n] | 0x80);
  out.push_back(groups[0]);
}

std::u16string recovery_name(const TempDir& dir, int i) {
  return dir / (i == 0 ? u"set.vol0.pa3" : u"set.vol1.pa3");
}

std::vector<uint8_t> read_all(const std::u16string& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

std::vector<uint8_t> random_bytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> out(n);
  for (auto& b : out) b = static_cast<uint8_t>(gen());
  return out;
}

test_set::test_set(const std::vector<std::vector<uint8_t>>& data, uint32_t slice, uint32_t r)
    : slice_size(slice), recovery_count(r), contents(data) {
  // groups is the fewest groups of at most 65535 words that cover the slice, and replace_range
  // spreads the words evenly over them; a 262144-byte slice gives 131072 words, 3 groups and a
  // range of 43691, with the last group holding 43690.
  const uint32_t words = slice / 2, groups = (words + 65534) / 65535;
  replace_range = (words + groups - 1) / groups;
  for (size_t i = 0; i < contents.size(); ++i) {
    names.push_back(u"in" + std::u16string(1, char16_t(u'a' + i)) + u".bin");
    std::ofstream out(std::filesystem::path(dir / names.back()), std::ios::binary);
    out.write(reinterpret_cast<const char*>(contents[i].data()),
              static_cast<std::streamsize>(contents[i].size()));
  }
  // Full slices first, then the tails packed end to end, each piece a span.
  for (uint32_t f = 0; f < contents.size(); ++f) {
    sources.files.push_back({dir / names[f], nullptr});
    for (uint64_t s = 0; s + slice <= contents[f].size(); s += slice) {
      blocks.push_back({f, s});
      sources.add({f, s, 0, slice});
      sources.end_block();
    }
  }
  full_slices = static_cast<uint32_t>(blocks.size());
  uint32_t filled = 0;
  for (uint32_t f = 0; f < contents.size(); ++f) {
    const uint32_t tail = static_cast<uint32_t>(contents[f].size() % slice);
    for (uint32_t at = 0; at < tail;) {
      if (filled == 0) blocks.push_back({f, contents[f].size() - tail + at});
      const uint32_t take = std::min(tail - at, slice - filled);
      sources.add({f, contents[f].size() - tail + at, filled, take});
      at += take;
      // Example with slice 36 and tails of 28, 1 and 15 bytes: the first packed block takes 28, 1
      // and 7 bytes, and the remaining 8 bytes start a second block, closed after the loop.
      filled = (filled + take) % slice;
      if (filled == 0) sources.end_block();
    }
  }
  if (filled != 0) sources.end_block();
  // The body holds a 2-byte index, one 2-byte replace value per group, and the slice; a slice of 8
  // gives 12 bytes.
  body_length = slice + 2 * groups + 2;
  header = {0x50, 0x41, 0x52, 0x33, 0x00, 0x40};
  put_varint(header, body_length);
  // The 16 zero bytes reserve the checksum field that expect_packet reads, 23 bytes before the
  // template's end; the template's last two bytes are the body's index field.
  header.resize(header.size() + 16, 0);
  for (uint8_t b : {0x25, 0x36, 0x78, 0x19, 0x03, 0x00, 0x00}) header.push_back(b);
}

encoder_config test_set::config() const {
  encoder_config c;
  c.slice_size = slice_size;
  c.source_count = static_cast<uint32_t>(blocks.size());
  c.recovery_count = recovery_count;
  c.replace_range = replace_range;
  c.memory_budget = 1u << 28;
  c.threads = 1;
  c.simd = simd_level::portable;
  return c;
}

coding_status test_set::encode(const encoder_config& c, bool read_only,
                              const coding_progress& progress) {
  platform::File out[2];
  // The template's last two bytes double as the body's first two, so with slice 8 a packet takes
  // 30 - 2 + 12 = 40 bytes.
  const uint64_t packet = header.size() - 2 + body_length;
  slots.assign(recovery_count, {});
  packet_at.assign(recovery_count, 0);
  for (int i = 0; i < 2; ++i) {
    if (!out[i].open(recovery_name(dir, i), platform::OpenMode::create_always))
      return coding_failure(coding_fault::open_file);
    const std::vector<uint8_t> lead(kLeadIn, 0xEE);
    out[i].write(lead.data(), lead.size());
  }
  uint64_t next[2] = {kLeadIn, kLeadIn};
  // Block j goes to file j % 2, after the earlier packets in that file; each slot's offset points
  // at the body, just past the template's first header.size() - 2 bytes.
  for (uint32_t j = 0; j < recovery_count; ++j) {
    const int f = j % 2;
    packet_at[j] = next[f];
    slots[j].file = f;
    slots[j].offset = next[f] + header.size() - 2;
    next[f] += packet;
  }
  for (int i = 0; i < 2; ++i) {
    // Each file holds its packets plus five spare bytes; with slice 8 and one block, vol0 is 37 +
    // 40 + 5 = 82 bytes and vol1 is 42.
    out[i].set_size(static_cast<int64_t>(next[i] + 5));
    // Reopening for reading only makes the encoder's writes fail.
    if (read_only) {
      out[i].close();
      out[i].open(recovery_name(dir, i), platform::OpenMode::read);
    }
  }
  recovery_packet_template tmpl{header.data(), static_cast<uint32_t>(header.size()),
                                static_cast<uint32_t>(header.size() - 2)};
  const coding_status status = encode_recovery_blocks(
      c, sources, tmpl, out, slots.data(), progress ? progress : [](int) { return false; });
  if (!status.ok()) return status;
  return write_recovery_headers(recovery_count, tmpl, out, slots.data());
}

std::vector<uint8_t> test_set::recovery_bytes() const {
  std::vector<uint8_t> all = read_all(recovery_name(dir, 0));
  const std::vector<uint8_t> second = read_all(recovery_name(dir, 1));
  all.insert(all.end(), second.begin(), second.end());
  return all;
}

std::vector<uint32_t> test_set::symbols(uint32_t j, std::vector<uint16_t>* values) const {
  const std::vector<uint8_t> file = read_all(recovery_name(dir, int(j % 2)));
  const uint8_t* body = file.data() + packet_at[j] + header.size() - 2;
  std::vector<uint32_t> out;
  const uint32_t group_bytes = 2 * replace_range;
  const uint8_t* at = body + 2;
  // Each group starts with its replace value, followed by up to replace_range words; the last
  // group may be shorter, hence the min with slice_size - start.
  for (uint32_t start = 0; start < slice_size; start += group_bytes) {
    const uint16_t value = uint16_t(at[0] | at[1] << 8);
    if (values) values->push_back(value);
    at += 2;
    for (uint32_t b = 0; b < std::min(group_bytes, slice_size - start); b += 2, at += 2) {
      const uint16_t word = uint16_t(at[0] | at[1] << 8);
      out.push_back(word == value ? 65536 : word);
    }
  }
  return out;
}

std::vector<uint32_t> test_set::source_words(uint32_t b) const {
  std::vector<uint8_t> bytes;
  if (b < full_slices) {
    const auto& c = contents[blocks[b].file];
    bytes.assign(c.begin() + int64_t(blocks[b].at), c.begin() + int64_t(blocks[b].at + slice_size));
  } else {
    uint64_t at = blocks[b].at;
    for (size_t f = blocks[b].file; f < contents.size() && bytes.size() < slice_size; ++f) {
      const auto& c = contents[f];
      // Later files are read from the start of their tail, mirroring the constructor's packing; a
      // file with no tail sets at to its size and adds nothing.
      if (f != blocks[b].file) at = c.size() - c.size() % slice_size;
      for (size_t i = at; i < c.size() && bytes.size() < slice_size; ++i) bytes.push_back(c[i]);
    }
  }
  bytes.resize(slice_size, 0);
  std::vector<uint32_t> words(slice_size / 2);
  for (size_t w = 0; w < words.size(); ++w) words[w] = bytes[2 * w] | bytes[2 * w + 1] << 8;
  return words;
}
