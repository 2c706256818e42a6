/*
 * Prints a report line for an input file. It ends any progress line first, blanks control
 * characters and converts the name to the console code page.
 */
#include "repair/repair_lines.h"

#include <string>

#include "common/console.h"
#include "common/progress.h"
#include "common/text.h"
#include "set/recovery_set.h"
#include "set/set_texts.h"

void print_repair_line(const char* status, const recovery_set& set, int32_t file) {
  progress_end();
  std::u16string name(name_at(set.names, set.files[size_t(file)].name));
  blank_controls(name);
  std::string shown;
  to_console(name, shown, console_code_page());
  print(" %s : \"%s\"\n", status, shown.c_str());
  console_flush();
}
