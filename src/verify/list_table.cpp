/*
 * Prints the list table shared by both set formats. Fixed-width columns line up size, slice count,
 * the optional MD5 and the quoted name under the heading.
 */
#include "verify/list_table.h"

#include <cinttypes>
#include <string>

#include "common/console.h"
#include "common/text.h"
#include "set/set_texts.h"

void print_list_heading(uint64_t file_count, bool show_hashes) {
  print("\nInput File count: %" PRIu64 "\n", file_count);
  print(show_hashes ? "         size  slice               hash               :  file name\n"
                    : "         size  slice :  file name\n");
}

void print_unknown_row(bool show_hashes) {
  print(show_hashes ? "            ?      ?                 ?                : Unknown\n"
                    : "            ?      ? : Unknown\n");
}

void print_file_row(std::u16string_view name, int64_t size, uint64_t slices, const uint8_t* md5,
                    bool show_hashes) {
  // Control characters in the name are blanked, then the name is converted to the console's code
  // page.
  std::u16string blanked(name);
  blank_controls(blanked);
  std::string shown;
  to_console(blanked, shown, console_code_page());
  // An empty file shows 0 and 0 and leaves the hash column blank, so md5 is not read for it.
  if (size == 0) {
    print(show_hashes ? "            0      0                                  : \"%s\"\n"
                      : "            0      0 : \"%s\"\n",
          shown.c_str());
    return;
  }
  print("%13" PRId64 " %6" PRIu64 " ", size, slices);
  if (show_hashes) {
    print_hex16(md5);
    print(" ");
  }
  print(": \"%s\"\n", shown.c_str());
}

void print_list_end(uint64_t slice_count, uint64_t source_count, bool complete) {
  print("\nInput File Slice count\t: %" PRIu64 "\n", slice_count);
  print("Source Block count\t: %" PRIu64 "\n", source_count);
  print(complete ? "\nListed successfully\n" : "\nSome packets are missing.\n");
}
