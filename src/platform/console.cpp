// Buffered console output, the same on every system. Only the main thread
// prints, so the buffer needs no lock.
#include <cstdlib>
#include <cstring>

#include "platform/internal.h"
#include "platform/platform.h"

namespace platform {

namespace {

char buffer[8192];
size_t used = 0;
bool flush_at_exit = false;

}  // namespace

void console_write(std::string_view bytes) {
  if (bytes.empty()) return;
  if (!flush_at_exit) {
    std::atexit(console_flush);
    flush_at_exit = true;
  }
  if (used + bytes.size() > sizeof buffer) {
    console_flush();
    if (bytes.size() >= sizeof buffer) {
      detail::write_stdout(bytes);
      return;
    }
  }
  std::memcpy(buffer + used, bytes.data(), bytes.size());
  used += bytes.size();
}

void console_flush() {
  if (used == 0) return;
  detail::write_stdout(std::string_view(buffer, used));
  used = 0;
}

}  // namespace platform
