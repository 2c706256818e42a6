/*
 * Sends all printed text through one emit step, which writes to a test sink when one is installed
 * and to the platform console otherwise. It also keeps the console code page that decides how
 * system messages are produced.
 */
#include "common/console.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "common/reporter.h"
#include "common/text.h"
#include "platform/platform.h"

namespace {

ConsoleSink sink = nullptr;
uint32_t code_page = 0;

void emit(std::string_view bytes) {
  if (bytes.empty()) return;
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

void format_text(std::string& out, const char* format, va_list args) {
  char small[1024];
  va_list again;
  // The copy is needed because the first vsnprintf consumes args; the second pass formats from
  // again.
  va_copy(again, args);
  const int size = std::vsnprintf(small, sizeof small, format, args);
  // Text shorter than 1024 bytes is appended from the stack buffer; longer text is formatted a
  // second time straight into the grown string, and a negative size appends nothing.
  if (size >= 0 && static_cast<size_t>(size) < sizeof small) {
    out.append(small, size_t(size));
  } else if (size > 0) {
    const size_t at = out.size();
    out.resize(at + size_t(size));
    std::vsnprintf(out.data() + at, size_t(size) + 1, format, again);
  }
  va_end(again);
}

void print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Formatting into one string first gives the sink or the console a single write per call.
  std::string text;
  format_text(text, format, args);
  va_end(args);
  emit(text);
}

void print_text(std::string_view bytes) { emit(bytes); }

void console_flush() {
  // With a sink installed there is nothing to flush.
  if (sink == nullptr) platform::console_flush();
}

void print_with_path(const char* format, std::u16string_view path) {
  reporter().print_with_path(format, path);
}

std::string system_error_text() {
  std::string text =
      platform::error_text(platform::last_error(), code_page == platform::kCodePageUtf8);
  if (text.empty()) return text;
  return "\n" + text;
}

void print_system_error() { emit(system_error_text()); }

void print_hex16(const uint8_t* bytes) {
  char text[33];
  // Each call writes two digits and a terminator that the next call overwrites; the last
  // terminator lands in text[32].
  for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02X", bytes[i]);
  print("%s", text);
}
