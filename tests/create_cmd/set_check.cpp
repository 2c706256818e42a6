/*
 * Recomputes, apart from the encoder, what a created set's recovery blocks must hold and reads
 * back what the set's files actually hold. packets_of scans a file for well-formed packets, and
 * recovery_bodies gathers the recovery-block bodies of several files by block index. plan_of reads
 * the slice size and counts from the create command's printed output. expected_bodies builds the
 * source blocks from the input files and, for each 16-bit word position, solves the parity-check
 * equations modulo 65537 with check_matrix_inverse, then stores each symbol group through
 * put_group.
 */
#include "set_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "checksum/crc.h"
#include "format/packet.h"

namespace create_test {

namespace {

// Prime, so every nonzero value has an inverse; source words 0..65535 fit below it, and a solved
// recovery symbol may also be 65536.
constexpr uint64_t kPrime = 65537;

// Square-and-multiply over the exponent's bits, lowest first; operands stay below 65537, so
// products fit in 64 bits. Example: power(3, 5), bits 101, gives 3 * 81 = 243.
uint64_t power(uint64_t base, uint64_t exponent) {
  uint64_t result = 1;
  base %= kPrime;
  for (; exponent > 0; exponent >>= 1, base = base * base % kPrime)
    if (exponent & 1) result = result * base % kPrime;
  return result;
}

// Fermat's little theorem: v^(p-2) is v's inverse for nonzero v.
uint64_t inverse(uint64_t value) { return power(value, kPrime - 2); }

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The inverse of the r x r matrix w^((N - r + j) i), i = 1..r, j = 0..r-1.
std::vector<std::vector<uint64_t>> check_matrix_inverse(uint64_t w, uint32_t n, uint32_t r) {
  // Augmented matrix [A | I]; Gauss-Jordan turns the left half into I, leaving the inverse of A in
  // the right half.
  std::vector<std::vector<uint64_t>> a(r, std::vector<uint64_t>(2 * r, 0));
  for (uint32_t i = 0; i < r; ++i) {
    for (uint32_t j = 0; j < r; ++j) a[i][j] = power(w, uint64_t(n - r + j) * (i + 1));
    a[i][r + i] = 1;
  }
  for (uint32_t c = 0; c < r; ++c) {
    uint32_t pivot = c;
    while (a[pivot][c] == 0) ++pivot;
    std::swap(a[pivot], a[c]);
    const uint64_t scale = inverse(a[c][c]);
    for (uint64_t& x : a[c]) x = x * scale % kPrime;
    for (uint32_t i = 0; i < r; ++i) {
      if (i == c || a[i][c] == 0) continue;
      const uint64_t f = a[i][c];
      // Subtracts f times the pivot row; adding kPrime - f instead keeps the unsigned arithmetic
      // from going below zero.
      for (uint32_t j = 0; j < 2 * r; ++j) a[i][j] = (a[i][j] + (kPrime - f) * a[c][j]) % kPrime;
    }
  }
  std::vector<std::vector<uint64_t>> out(r);
  for (uint32_t i = 0; i < r; ++i) out[i].assign(a[i].begin() + r, a[i].end());
  return out;
}

// The stored form of one group of recovery symbols: 65536 becomes the
// largest 16-bit value that no ordinary symbol of the group holds.
void put_group(std::string& body, const std::vector<uint64_t>& symbols) {
  std::vector<bool> held(65536, false);
  for (uint64_t s : symbols)
    if (s < 65536) held[s] = true;
  // Example: symbols {65535, 65536, 7} mark 65535, so v = 65534, and the group is stored as 65534,
  // 65535, 65534, 7, each little-endian.
  uint32_t v = 65535;
  while (held[v]) --v;
  auto put16 = [&body](uint32_t x) {
    body += static_cast<char>(x & 0xFF);
    body += static_cast<char>(x >> 8);
  };
  put16(v);
  for (uint64_t s : symbols) put16(s < 65536 ? uint32_t(s) : v);
}

}  // namespace

Plan plan_of(const std::string& output) {
  auto value = [&output](const std::string& label) -> int64_t {
    const size_t at = output.find(label);
    EXPECT_NE(at, std::string::npos) << label;
    return at == std::string::npos ? 0 : std::stoll(output.substr(at + label.size()));
  };
  Plan plan;
  plan.slice_size = static_cast<uint32_t>(value("Input File Slice size\t: "));
  plan.source_count = static_cast<int32_t>(value("Source Block count\t: "));
  plan.recovery_count = static_cast<int32_t>(value("Recovery Block count\t: "));
  plan.replace_range = static_cast<uint32_t>(value("Replace range\t\t: "));
  return plan;
}

std::vector<Packet> packets_of(const std::filesystem::path& file) {
  std::vector<Packet> packets;
  const std::string data = file_bytes(file);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data.data());
  // A failed check moves on by one byte, so junk between packets and a packet cut short by the
  // file's end are skipped.
  for (size_t at = 0; at + kPacketFixedSize <= data.size();) {
    packet_header header;
    if (!is_packet_start(bytes + at) ||
        !parse_packet_header(bytes + at, data.size() - at, header) ||
        header.size() > data.size() - at) {
      ++at;
      continue;
    }
    const uint8_t* body = bytes + at + header.header_size();
    packet_checksum sum = packet_checksum_start(header.set_id, header.type);
    packet_checksum_update(sum, body, header.body_length);
    // A wrong checksum counts as a test failure, but the packet is still recorded.
    EXPECT_EQ(sum, header.checksum) << file << " at " << at;
    Packet packet;
    packet.type = header.type;
    packet.set_id = header.set_id;
    packet.offset = at;
    packet.size = static_cast<size_t>(header.size());
    packet.body.assign(reinterpret_cast<const char*>(body), header.body_length);
    at += packet.size;
    packets.push_back(std::move(packet));
  }
  return packets;
}

std::map<uint16_t, std::string> recovery_bodies(const std::vector<std::filesystem::path>& files,
                                                std::vector<uint32_t>& set_ids) {
  std::map<uint16_t, std::string> bodies;
  for (const auto& path : files) {
    for (const Packet& packet : packets_of(path)) {
      // One entry per packet of any type.
      set_ids.push_back(packet.set_id);
      if (packet.type != packet_recovery_block) continue;
      // Index is the body's first two bytes, little-endian; a duplicate counts as a failure and
      // the later body replaces the earlier.
      const uint16_t index = uint16_t(uint8_t(packet.body[0]) | uint8_t(packet.body[1]) << 8);
      EXPECT_EQ(bodies.count(index), 0u) << "block " << index << " twice";
      bodies[index] = packet.body;
    }
  }
  return bodies;
}

std::vector<std::string> expected_bodies(const std::filesystem::path& base,
                                         std::vector<std::string> names, const Plan& plan) {
  // The set's file order: binary order with either separator as a backslash.
  auto key = [](std::string name) {
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
  };
  std::sort(names.begin(), names.end(),
            [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
  const uint32_t s = plan.slice_size;
  std::vector<std::string> blocks;
  std::string tails;
  for (const std::string& name : names) {
    const std::string data = file_bytes(base / name);
    size_t at = 0;
    for (; data.size() - at >= s; at += s) blocks.push_back(data.substr(at, s));
    tails += data.substr(at);
  }
  // Example: files of 250, 30 and 90 bytes at slice 100 give two full blocks, then tails of 170
  // bytes packed into one block of 100 and one of 70, padded below.
  for (size_t at = 0; at < tails.size(); at += s) blocks.push_back(tails.substr(at, s));
  EXPECT_EQ(blocks.size(), size_t(plan.source_count));
  for (std::string& block : blocks) block.resize(s, '\0');

  const uint32_t k = static_cast<uint32_t>(blocks.size()), r = plan.recovery_count;
  uint32_t n = 1;
  while (n < k + r) n *= 2;
  // 3 generates the nonzero residues modulo 65537, so w has order n.
  const uint64_t w = power(3, 65536 / n);
  const auto inv = check_matrix_inverse(w, n, r);
  std::vector<std::vector<uint64_t>> recovery(r, std::vector<uint64_t>(s / 2));
  std::vector<std::vector<uint64_t>> powers(r, std::vector<uint64_t>(k));
  for (uint32_t i = 0; i < r; ++i)
    for (uint32_t p = 0; p < k; ++p) powers[i][p] = power(w, uint64_t(p) * (i + 1));
  for (uint32_t word = 0; word < s / 2; ++word) {
    std::vector<uint64_t> rhs(r, 0);
    // rhs[i] sums symbol_p * w^(p(i+1)); recovery symbol j sits at position n - r + j, and the
    // checks require all sums to be zero, so x = inv * (-rhs).
    for (uint32_t p = 0; p < k; ++p) {
      const uint64_t symbol =
          uint8_t(blocks[p][2 * word]) | uint64_t(uint8_t(blocks[p][2 * word + 1])) << 8;
      for (uint32_t i = 0; i < r; ++i) rhs[i] = (rhs[i] + symbol * powers[i][p]) % kPrime;
    }
    for (uint32_t j = 0; j < r; ++j) {
      uint64_t x = 0;
      for (uint32_t i = 0; i < r; ++i) x = (x + inv[j][i] * (kPrime - rhs[i])) % kPrime;
      recovery[j][word] = x;
    }
  }
  std::vector<std::string> bodies(r);
  for (uint32_t j = 0; j < r; ++j) {
    bodies[j] = std::string{static_cast<char>(j & 0xFF), static_cast<char>(j >> 8)};
    // Example: slice 1024 has 512 words; replace_range 200 gives groups of 200, 200 and 112.
    for (uint32_t g = 0; g * plan.replace_range < s / 2; ++g) {
      const auto first = recovery[j].begin() + g * plan.replace_range;
      const auto last =
          recovery[j].begin() + std::min<size_t>(s / 2, size_t(g + 1) * plan.replace_range);
      put_group(bodies[j], std::vector<uint64_t>(first, last));
    }
  }
  return bodies;
}

}  // namespace create_test
