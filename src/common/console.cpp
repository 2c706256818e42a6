#include "common/console.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "common/text.h"
#include "platform/platform.h"

namespace {

ConsoleSink sink = nullptr;
uint32_t code_page = 0;
thread_local std::string* captured = nullptr;

void emit(std::string_view bytes) {
  if (captured != nullptr) {
    captured->append(bytes);
    return;
  }
  if (sink != nullptr) {
    sink(bytes);
  } else {
    platform::console_write(bytes);
  }
}

}  // namespace

void set_console_sink(ConsoleSink new_sink) { sink = new_sink; }

void set_console_code_page(uint32_t new_code_page) { code_page = new_code_page; }
uint32_t console_code_page() { return code_page; }

console_capture::console_capture(std::string& into) : outer_(captured) { captured = &into; }
console_capture::~console_capture() { captured = outer_; }

void print(const char* format, ...) {
  char small[1024];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int size = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (size >= 0 && static_cast<size_t>(size) < sizeof small) {
    emit(std::string_view(small, size));
  } else if (size > 0) {
    std::string large(size, '\0');
    std::vsnprintf(large.data(), large.size() + 1, format, again);
    emit(large);
  }
  va_end(again);
}

void console_flush() {
  if (captured == nullptr && sink == nullptr) platform::console_flush();
}

void print_with_path(const char* format, std::u16string_view path) {
  std::string text;
  to_console(path, text, code_page);
  print(format, text.c_str());
}

void print_system_error() {
  std::string text =
      platform::error_text(platform::last_error(), code_page == platform::kCodePageUtf8);
  if (text.empty()) return;
  print("\n%s", text.c_str());
}

void print_hex16(const uint8_t* bytes) {
  char text[33];
  for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02X", bytes[i]);
  print("%s", text);
}
