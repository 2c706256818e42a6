/*
 * Prints the verify report's lines that name a file, and converts names for the console.
 */
#include "verify/report_lines.h"

#include <cinttypes>

#include "common/console.h"
#include "common/paths.h"
#include "common/progress.h"
#include "common/text.h"
#include "set/set_texts.h"

void print_input_line(const reporter& out, int64_t size, int32_t found, int32_t total,
                      const char* status, std::string_view name) {
  // Ends any open progress line first, so the table row starts on its own line.
  progress_end();
  // The name's length goes with %.*s, since a string_view need not end in a null.
  out.print("%13" PRId64 " %6d/%6d %s : \"%.*s\"\n", size, found, total, status,
        static_cast<int>(name.size()), name.data());
}

void print_linked_folder(const reporter& out, std::u16string_view path) {
  progress_end();
  out.print_with_path("a folder on the path is a symbolic link, %s\n", display_path(path));
}

std::string console_text(std::u16string_view text) {
  std::u16string shown(text);
  blank_controls(shown);
  std::string out;
  to_console(shown, out, console_code_page());
  return out;
}
