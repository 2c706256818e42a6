#include "cli/self_test.h"

#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "checksum/crc.h"
#include "cli/loaded_ranges.h"
#include "common/console.h"
#include "platform/platform.h"

namespace {

// The record the seal step fills in: a marker that occurs once in the file,
// then the CRC-32 of the loaded ranges (with these two fields zero) and their
// total length.
struct Seal {
  char marker[16];
  uint32_t crc;
  uint32_t size;
};
constexpr size_t kSealFields = 2 * sizeof(uint32_t);

// volatile, so that the marker is read from the one copy in the file image
// rather than folded into the code as a second copy.
const volatile Seal trelka_seal = {{'t', 'r', 'e', 'l', 'k', 'a', '-', 's', 'e', 'a', 'l', '-', 'v', '2',
                                    '\0', '\0'},
                                   0,
                                   0};

uint32_t read_le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

int check_executable(std::u16string_view path) {
  platform::File file;
  int64_t size = 0;
  if (!file.open(path, platform::OpenMode::read) || !file.size(size) || size <= 0 ||
      size > 0x7FFFFFFF)
    return 1;
  std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[size]);
  size_t got = 0;
  if (!image || !file.read(image.get(), static_cast<size_t>(size), got) ||
      got != static_cast<size_t>(size))
    return 1;

  char marker[sizeof trelka_seal.marker];
  for (size_t i = 0; i < sizeof marker; ++i) marker[i] = trelka_seal.marker[i];
  uint8_t* const end = image.get() + size;
  uint8_t* found = nullptr;
  for (uint8_t* p = image.get(); p + sizeof(Seal) <= end; ++p) {
    if (std::memcmp(p, marker, sizeof marker) == 0) {
      found = p;
      break;
    }
  }
  if (found == nullptr) return 1;
  uint8_t* const fields = found + sizeof marker;
  const uint32_t crc = read_le32(fields), sealed_size = read_le32(fields + 4);
  std::memset(fields, 0, kSealFields);
  std::vector<byte_range> ranges;
  if (!loaded_ranges(std::span<const uint8_t>(image.get(), size_t(size)), ranges)) return 1;
  uint32_t state = 0xFFFFFFFF;
  uint64_t covered = 0;
  for (const byte_range& range : ranges) {
    state = crc32_update(state, image.get() + range.offset, range.length);
    covered += range.length;
  }
  return covered == sealed_size && ~state == crc ? 0 : 1;
}

bool run_self_test() {
  print("Self-Test: ");
  std::u16string path;
  const bool intact = platform::executable_path(path) && check_executable(path) == 0;
  print("%s\n\n", intact ? "Success" : "Failed, the executable is corrupt");
  return intact;
}
