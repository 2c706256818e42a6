/*
 * Keeps the first creator and comment read from packets, cut to fixed byte limits, and prints them
 * with control characters turned into spaces. Before keep_comment checks and widens a comment,
 * whole_characters trims any UTF-8 sequence that the byte limit cut short.
 */
#include "set/set_texts.h"

#include <algorithm>
#include <string_view>

#include "common/console.h"
#include "common/text.h"

namespace {

constexpr size_t kCreatorBytes = 127;
constexpr size_t kCommentBytes = 383;

// Length of text without a multi-byte sequence that the cut left unfinished.
size_t whole_characters(std::string_view text) {
  size_t start = text.size();
  size_t continuations = 0;
  // Steps back over at most four continuation bytes (10xxxxxx) to find where the last character
  // starts.
  while (start > 0 && continuations < 4 && (uint8_t(text[start - 1]) & 0xC0) == 0x80) {
    --start;
    ++continuations;
  }
  // Only continuation bytes, or an empty text: nothing is cut.
  if (start == 0) return text.size();
  const uint8_t lead = uint8_t(text[start - 1]);
  // The continuation bytes that the lead byte calls for. For example, text ending in E2 82 gives
  // needed 2 and continuations 1, so the result drops both bytes.
  const size_t needed = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  return needed > continuations ? start - 1 : text.size();
}

}  // namespace

void keep_creator(std::string& creator, const uint8_t* text, size_t length) {
  if (!creator.empty()) return;
  creator.assign(reinterpret_cast<const char*>(text), std::min(length, kCreatorBytes));
}

void keep_comment(std::u16string& comment, const uint8_t* text, size_t length) {
  if (!comment.empty()) return;
  std::string_view utf8(reinterpret_cast<const char*>(text), std::min(length, kCommentBytes));
  utf8 = utf8.substr(0, whole_characters(utf8));
  std::u16string wide;
  if (check_utf8(utf8) == 0 && utf8_to_wide(utf8, wide) == 0) comment = std::move(wide);
}

void blank_controls(std::u16string& text) {
  for (char16_t& c : text)
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) c = u' ';
}

void print_set_texts(std::string& creator, std::u16string& comment) {
  if (!creator.empty()) {
    // Each creator byte outside printable ASCII becomes a space before printing.
    for (char& c : creator)
      if (uint8_t(c) < 0x20 || uint8_t(c) > 0x7E) c = ' ';
    print("Creator : %s\n", creator.c_str());
  }
  if (!comment.empty()) {
    blank_controls(comment);
    std::string shown;
    if (to_console(comment, shown, console_code_page()) == 0)
      print("Comment : %s\n", shown.c_str());
  }
}
