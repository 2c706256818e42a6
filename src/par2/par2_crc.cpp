#include "par2/par2_crc.h"

#include <array>

#include "checksum/crc.h"

namespace {

// x^-1 modulo the CRC-32 polynomial P: P = x * Q + 1, so x * Q = 1.
constexpr uint32_t kInverseX = ((kCrc32Poly & 0x7FFFFFFFu) << 1) | 1u;
static_assert(crc_bit_step(kInverseX, kCrc32Poly) == 0x80000000u);

// x^(-8 * 2^k) mod P: the register factor that takes 2^k zero bytes back off.
constexpr std::array<uint32_t, 64> make_unpad_powers() {
  std::array<uint32_t, 64> powers{};
  uint32_t inverse_byte = 0x80000000u;
  for (int bit = 0; bit < 8; ++bit) inverse_byte = crc_multiply(inverse_byte, kInverseX, kCrc32Poly);
  powers[0] = inverse_byte;
  for (int k = 1; k < 64; ++k) powers[k] = crc_multiply(powers[k - 1], powers[k - 1], kCrc32Poly);
  return powers;
}

constexpr std::array<uint32_t, 64> kUnpadPowers = make_unpad_powers();

}  // namespace

uint32_t par2_crc32_unpad(uint32_t block_crc, uint64_t block_size, uint64_t length) {
  // Zero bytes fed to the register multiply it by x^8 each; their inverse
  // takes them back off.
  return ~crc_skip_zeros<uint32_t>(~block_crc, block_size - length, kUnpadPowers, kCrc32Poly);
}

void par2_crc_window_init(par2_crc_window& window, uint64_t length) {
  const uint32_t shift = crc32_skip_zeros(0x80000000u, length);
  window.length = length;
  // A leading byte followed by length others leaves its table entry times
  // x^(8 * length) in the register.
  for (int b = 0; b < 256; ++b) window.removal[b] = crc_multiply<uint32_t>(crc32_table[b], shift, kCrc32Poly);
  window.start_share = ~crc32_skip_zeros(0xFFFFFFFFu, length);
}
