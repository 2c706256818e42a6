// Where a check says what it says: the console, or a text kept for the
// main thread to print when the check's turn comes (a check made ahead on
// another thread). The operations are console.h's.
#pragma once

#include <string>
#include <string_view>

#include "common/console.h"

class reporter {
 public:
  // To the console.
  reporter() = default;
  // Into kept, which must outlive the reporter.
  explicit reporter(std::string& kept) : kept_(&kept) {}

  void print(const char* format, ...) const
      __attribute__((format(TRELKA_PRINTF_FORMAT, 2, 3)));
  void print_with_path(const char* format, std::u16string_view path) const;
  void print_system_error() const;

 private:
  void say(std::string_view text) const;

  std::string* kept_ = nullptr;
};
