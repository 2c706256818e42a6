// The recovery blocks of a set made by the Debian par2 program must be what
// gf16_encode computes from the same file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "gf16/encode.h"
#include "reference.h"

namespace {

namespace fs = std::filesystem;

// The test is skipped when this path does not exist.
constexpr char kPar2[] = "/usr/bin/par2";

// A folder under the system temp directory, named with a random number. It is removed with all its
// contents when the object goes out of scope, and errors from the removal are ignored.
struct temp_folder {
  fs::path path;
  temp_folder() : path(fs::temp_directory_path() / ("gf16_par2_" + std::to_string(std::random_device{}()))) {
    fs::create_directories(path);
  }
  ~temp_folder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

std::vector<uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// p[bytes - 1] is the most significant byte: {0x01, 0x02} with bytes = 2 gives 0x0201.
uint64_t little_endian(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// Exponent -> recovery block, from every Recovery Slice packet in the bytes.
void collect_recovery(const std::vector<uint8_t>& file, size_t block_bytes,
                      std::map<uint32_t, std::vector<uint8_t>>& found) {
  // The literal holds an embedded NUL. memcmp compares all 16 bytes, so the NUL is compared too.
  static const char kType[] = "PAR 2.0\0RecvSlic";
  constexpr size_t kHeader = 64, kTypeAt = 48;
  for (size_t at = 0; at + kHeader <= file.size(); ++at) {
    if (std::memcmp(file.data() + at, "PAR2\0PKT", 8) != 0) continue;
    if (std::memcmp(file.data() + at + kTypeAt, kType, 16) != 0) continue;
    // The packet length counts the 64-byte header, the 4-byte exponent and the block: 64 + 4 + 512
    // = 580.
    const uint64_t length = little_endian(file.data() + at + 8, 8);
    ASSERT_EQ(length, kHeader + 4 + block_bytes);
    ASSERT_LE(at + length, file.size());
    const uint8_t* body = file.data() + at + kHeader;
    // The map is keyed by exponent, so a slice repeated in another file overwrites its own entry.
    // The map's size therefore counts distinct exponents.
    found[static_cast<uint32_t>(little_endian(body, 4))].assign(body + 4, body + 4 + block_bytes);
  }
}

TEST(Gf16Par2, RecoveryBlocksMatchThoseOfThePar2Program) {
  if (!fs::exists(kPar2)) GTEST_SKIP() << kPar2 << " is not installed";
  temp_folder folder;
  constexpr size_t kBlock = 512;
  constexpr uint32_t kFirst = 3, kCount = 6;
  // Not a whole number of blocks, so the last one is padded.
  std::mt19937 rng(8);
  // 11 × 512 − 77 = 5555 bytes, so the last of the 11 blocks holds 435 data bytes.
  const std::vector<uint8_t> data = reference::random_bytes(rng, 11 * kBlock - 77);
  std::ofstream(folder.path / "data.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  // The command passes kBlock, kCount and kFirst after -s, -c and -f, and discards all of par2's
  // output.
  const std::string command = "cd '" + folder.path.string() + "' && " + kPar2 + " create -q -q -s" +
                              std::to_string(kBlock) + " -c" + std::to_string(kCount) + " -f" +
                              std::to_string(kFirst) + " set.par2 data.bin > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  std::map<uint32_t, std::vector<uint8_t>> theirs;
  for (const auto& entry : fs::directory_iterator(folder.path))
    if (entry.path().extension() == ".par2") collect_recovery(read_file(entry.path()), kBlock, theirs);
  ASSERT_EQ(theirs.size(), kCount);

  const size_t source_count = (data.size() + kBlock - 1) / kBlock;
  std::vector<uint8_t> padded(data);
  // resize fills the 77 missing bytes with zeros, the padding that both sides use.
  padded.resize(source_count * kBlock);
  std::vector<const uint8_t*> sources;
  for (size_t i = 0; i < source_count; ++i) sources.push_back(padded.data() + i * kBlock);
  std::vector<uint16_t> exponents;
  // The map iterates in ascending exponent order, so exponents, ours and theirs line up by
  // position.
  for (const auto& [exponent, block] : theirs) exponents.push_back(static_cast<uint16_t>(exponent));
  std::vector<std::vector<uint8_t>> ours(kCount, std::vector<uint8_t>(kBlock));
  std::vector<uint8_t*> out;
  for (auto& block : ours) out.push_back(block.data());
  ASSERT_EQ(gf16_encode(gf16_kernels_for(gf16_best_path()), sources.data(),
                        static_cast<uint32_t>(source_count), exponents.data(), kCount, out.data(), kBlock),
            gf16_status::ok);
  size_t r = 0;
  for (const auto& [exponent, block] : theirs) EXPECT_EQ(ours[r++], block) << "exponent " << exponent;
  // The lowest exponent found must be the first one asked for, 3.
  EXPECT_EQ(exponents.front(), kFirst);
}

}  // namespace
