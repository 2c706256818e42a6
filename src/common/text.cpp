/*
 * Converts between UTF-16 and byte encodings. to_utf8 and utf8_length share one code point walk,
 * so the size check agrees with the bytes written. Console and UTF-8-to-UTF-16 conversions are
 * left to the platform, with only size limits and fallback texts added. check_utf8 looks at byte
 * classes and sequence lengths only.
 */
#include "common/text.h"

#include "platform/platform.h"

namespace {

bool is_high(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Calls emit(code point) for every character; unpaired surrogates become U+FFFD.
template <typename Emit>
void for_each_code_point(std::u16string_view text, Emit emit) {
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (is_high(text[i]) && i + 1 < text.size() && is_low(text[i + 1])) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (is_high(text[i]) || is_low(text[i])) {
      c = 0xFFFD;
    }
    emit(c);
  }
}

size_t encoded_size(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

}  // namespace

int to_console(std::u16string_view text, std::string& out, uint32_t code_page) {
  // Fails unless the result also leaves room for a terminator in 3072 bytes.
  if (platform::to_code_page(text, code_page, out) && out.size() < kTextBufferBytes) return 0;
  out = "cannot encode";
  return 1;
}

int to_utf8(std::u16string_view text, std::string& out) {
  out.clear();
  // Checked before anything is written, so on failure out stays cleared.
  if (utf8_length(text) >= kTextBufferBytes) return 1;
  for_each_code_point(text, [&](char32_t c) {
    switch (encoded_size(c)) {
      case 1:
        out += char(c);
        break;
      case 2:
        // U+00E9: 0xC0 | 3 = C3, 0x80 | 0x29 = A9.
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
        break;
      case 3:
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
        break;
      default:
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
  });
  return 0;
}

size_t utf8_length(std::u16string_view text) {
  size_t bytes = 0;
  for_each_code_point(text, [&](char32_t c) { bytes += encoded_size(c); });
  return bytes;
}

int utf8_to_wide(std::string_view utf8, std::u16string& out) {
  // At most 1023 units, leaving room for the terminator.
  if (platform::utf8_to_utf16(utf8, out) && out.size() < kWideNameChars) return 0;
  out = u"filename is too long";
  return 1;
}

int check_utf8(std::string_view bytes) {
  int pending = 0;  // continuation bytes still expected
  for (unsigned char b : bytes) {
    if (b == 0xC0 || b == 0xC1 || b >= 0xF5) return 1;
    if (pending > 0) {
      if (b < 0x80 || b > 0xBF) return 2;
      --pending;
    } else if (b >= 0x80 && b <= 0xBF) {
      return 2;
    } else if (b >= 0xF0) {
      pending = 3;
    } else if (b >= 0xE0) {
      pending = 2;
    } else if (b >= 0xC2) {
      pending = 1;
    }
  }
  return 0;
}
