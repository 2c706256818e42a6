// The parts of the file layer that are the same on every system: moving a
// File's handle, the cache's clock, and the read hook of the tests.
#include <atomic>

#include "platform/internal.h"
#include "platform/platform.h"

namespace platform {

namespace {

std::atomic<read_hook> current_read_hook{nullptr};

}  // namespace

void set_read_hook(read_hook hook) { current_read_hook = hook; }

void detail::note_read(File& file, size_t count) {
  if (const read_hook hook = current_read_hook.load(std::memory_order_relaxed)) hook(file, count);
}

File::~File() { close(); }

File::File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

uint32_t unix_time32(uint64_t filetime) {
  return static_cast<uint32_t>((static_cast<int64_t>(filetime) - detail::kFiletime1970) / 10000000);
}

}  // namespace platform
