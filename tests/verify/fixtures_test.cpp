// Replays the inputs that made the fuzz targets fail (one hex file each:
// fixtures/ for the readers, fixtures/verify/ for verify) through the same
// runs as the fuzz targets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "set/test_set.h"
#include "verify/reader_exercise.h"
#include "verify/verify_exercise.h"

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

// Runs every hex file of the folder (none when there is no folder);
// returns how many there were.
template <typename Run>
int replay(const std::filesystem::path& folder, Run run) {
  reader_exercise::Workspace work;
  int replayed = 0;
  if (!std::filesystem::is_directory(folder)) return 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".hex") continue;
    const std::vector<uint8_t> input = from_hex(entry.path());
    EXPECT_TRUE(run(work, input.data(), input.size())) << entry.path();
    ++replayed;
  }
  return replayed;
}

TEST(ReaderFixtures, FoundInputsKeepTheReadersPromises) {
  EXPECT_GT(replay(TRELKA_VERIFY_FIXTURES, reader_exercise::run), 0);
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

TEST(VerifyFixtures, HandMadeAndFoundInputsKeepVerifysPromises) {
  replay(std::filesystem::path(TRELKA_VERIFY_FIXTURES) / "verify", verify_exercise::run);
  reader_exercise::Workspace work;
  const auto run = [&](const std::string& par) {
    const std::string input = std::string(reader_exercise::kSettingsBytes, '\0') + par;
    return verify_exercise::run(work, reinterpret_cast<const uint8_t*>(input.data()), input.size());
  };
  std::vector<TestInput> files;
  for (const verify_exercise::TreeFile* file = verify_exercise::tree(); file->name != nullptr; ++file)
    files.push_back({file->name, file->content});
  files.push_back({"f/", ""});
  const TestSet intact(files, 64, 2);
  EXPECT_TRUE(run(intact.index_file()));
  // Entries that are no files where the set expects files: a folder, a
  // pipe, a file far larger than recorded.
  files.push_back({"f", "12345"});
  files.push_back({"p", "0123456789"});
  const TestSet odd(files, 64, 2);
  EXPECT_TRUE(run(odd.index_file()));
  std::string huge = odd.index_file() + odd.description_as(0, "a", std::string(100000, 'x'));
  EXPECT_TRUE(run(huge));
}

}  // namespace
