/*
 * Checks the console printing helpers against the output that ConsoleCapture collects:
 * printf-style formatting of short, long and 64-bit values, paths converted into the console code
 * page, a 16-byte hex dump, and the system error text printed after a line break. take() hands
 * back what was printed since its last call, so each check sees only its own output.
 */
#include "common/console.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <string>

#include "common/test_support.h"
#include "platform/platform.h"

namespace {

TEST(Console, PrintFormatsShortAndLongText) {
  ConsoleCapture console;
  print("%s, %d\n", "file_read_data", 7);
  EXPECT_EQ(console.take(), "file_read_data, 7\n");
  // 5000 characters checks that long output arrives whole.
  const std::string large(5000, 'x');
  print("[%s]", large.c_str());
  EXPECT_EQ(console.take(), "[" + large + "]");
  print("%" PRId64 "|%u", int64_t{-5000000000}, 4294967295u);
  EXPECT_EQ(console.take(), "-5000000000|4294967295");
}

TEST(Console, PathsInTheConsoleCodePage) {
  ConsoleCapture console;
  set_console_code_page(platform::kCodePageUtf8);
  print_with_path("cannot open file, %s\n", u"\u65E5\u672C/a.txt");
  EXPECT_EQ(console.take(), "cannot open file, \xE6\x97\xA5\xE6\x9C\xAC/a.txt\n");
  // A lone surrogate cannot be encoded: Windows prints a replacement sequence, and other systems
  // print cannot encode instead of the path.
  print_with_path("[%s]", u"bad\xD800");
  EXPECT_EQ(console.take(), platform::kWindows ? "[bad\xEF\xBF\xBD]" : "[cannot encode]");
}

TEST(Console, Hex16) {
  ConsoleCapture console;
  const uint8_t bytes[16] = {0x00, 0x01, 0xAB, 0xFF, 0x10, 0x20, 0x30, 0x40,
                             0x50, 0x60, 0x70, 0x80, 0x90, 0xA0, 0xB0, 0xC0};
  print_hex16(bytes);
  EXPECT_EQ(console.take(), "0001ABFF102030405060708090A0B0C0");
}

TEST(Console, SystemErrorStartsOnANewLine) {
  ConsoleCapture console;
  set_console_code_page(platform::kCodePageUtf8);
  platform::File file;
  ASSERT_FALSE(file.open(u"no-such-folder-here/no-such-file", platform::OpenMode::read));
  const int code = platform::last_error();
  print_system_error();
  const std::string text = platform::error_text(code, true);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(console.take(), std::string(1, '\n') + text);
}

}  // namespace
