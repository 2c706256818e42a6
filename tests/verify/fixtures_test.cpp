// Replays the inputs that made the readers' fuzz target fail (fixtures/,
// one hex file each) through the same run as the fuzz target.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "verify/reader_exercise.h"

namespace {

std::vector<uint8_t> from_hex(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<uint8_t> bytes;
  std::string digits;
  for (char c; in.get(c);) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) continue;
    digits += c;
    if (digits.size() == 2) {
      bytes.push_back(uint8_t(std::stoi(digits, nullptr, 16)));
      digits.clear();
    }
  }
  return bytes;
}

TEST(ReaderFixtures, FoundInputsKeepTheReadersPromises) {
  reader_exercise::Workspace work;
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TRELKA_VERIFY_FIXTURES)) {
    if (entry.path().extension() != ".hex") continue;
    const std::vector<uint8_t> input = from_hex(entry.path());
    EXPECT_TRUE(reader_exercise::run(work, input.data(), input.size())) << entry.path();
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

TEST(ReaderFixtures, HandMadeInputs) {
  reader_exercise::Workspace work;
  // Settings: seal packets, sanitise names, take the set found; then a Main
  // packet (the worked example) and descriptions of file 0 that are
  // hostile in every field.
  const std::string settings("\x98\0\0\0\0\0\0\0\0\0\0\0", 12);
  const std::string main("PAR3\0\x40\x04 \x9A\x13\0\xC7\x01\x10\xCE\xA8|\x17\xC0\xB6\x01\xF1"
                         "\xC2%6x\x19\0\x04\x01\0\0", 32);
  auto description = [](std::string body) {
    std::string p("PAR3\0\x40", 6);
    p += char(body.size());
    p += std::string(16, '\0') + std::string("%6x\x19\x01", 5) + body;
    return p;
  };
  const std::string bodies[] = {
      std::string("\0\0../../etc/passwd", 18),
      std::string("\0\0/abs", 6),
      std::string("\0\0C:\\x", 6),
      std::string("\0\0a\x01\x1B/..", 8),
      std::string("\0\0\xED\xA0\x80", 5),        // an encoded surrogate
      std::string("\0\x8F\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 10),   // size near 2^63
      std::string("\0", 1),                      // cut before the size
      std::string("\x05\0x", 3),                 // index out of range
  };
  for (const std::string& body : bodies) {
    const std::string input = settings + description(body) + main;
    EXPECT_TRUE(reader_exercise::run(work, reinterpret_cast<const uint8_t*>(input.data()),
                                     input.size()));
  }
}

}  // namespace
