/*
 * Sends each message either to the console or onto the end of the caller's kept string, chosen
 * once by whether kept_ is set; every print method formats into a string first and passes it
 * through say.
 */
#include "common/reporter.h"

#include <cstdarg>

#include "common/text.h"

void reporter::say(std::string_view text) const {
  if (kept_ != nullptr) {
    kept_->append(text);
  } else {
    print_text(text);
  }
}

void reporter::print(const char* format, ...) const {
  va_list args;
  va_start(args, format);
  std::string text;
  format_text(text, format, args);
  va_end(args);
  say(text);
}

void reporter::print_with_path(const char* format, std::u16string_view path) const {
  std::string text;
  to_console(path, text, console_code_page());
  // The path is converted to the console code page and passed as the format's only argument.
  print(format, text.c_str());
}

void reporter::print_system_error() const { say(system_error_text()); }
