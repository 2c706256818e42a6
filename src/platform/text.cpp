// UTF-8 / UTF-16 conversion and wildcard matching, the same on every system.
#include "platform/internal.h"
#include "platform/platform.h"

namespace platform {
namespace detail {

// With lenient set, each bad byte becomes U+FFFD and decoding goes on from the next byte. Without
// it the call returns false at the first bad sequence, leaving out partly filled.
bool decode_utf8(std::string_view in, std::u16string& out, bool lenient) {
  out.clear();
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    const unsigned char lead = static_cast<unsigned char>(in[i]);
    // ASCII maps to one UTF-16 unit unchanged.
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    size_t extra = 0;
    char32_t cp = 0;
    char32_t lowest = 0;
    // C0 and C1 are left out because they could only start overlong forms. Leads F5 to FF and
    // stray continuation bytes 80 to BF leave extra at 0, which marks them invalid.
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1, cp = lead & 0x1F, lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2, cp = lead & 0x0F, lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3, cp = lead & 0x07, lowest = 0x10000;
    }
    // The sequence must fit in the rest of the input: with two bytes left, a three-byte lead is
    // invalid.
    bool valid = extra != 0 && in.size() - i > extra;
    for (size_t k = 1; valid && k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(in[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (next & 0x3F);
    }
    // Overlong forms, encoded surrogates and values past U+10FFFF are invalid.
    if (valid && (cp < lowest || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)) valid = false;
    if (!valid) {
      if (!lenient) return false;
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // Values above the 16-bit range become a surrogate pair. For U+1F600, cp - 0x10000 is 0xF600,
    // which gives D83D (0xD800 + 0x3D) and DE00 (0xDC00 + 0x200).
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += extra + 1;
  }
  return true;
}

}  // namespace detail

bool utf8_to_utf16(std::string_view in, std::u16string& out) {
  return detail::decode_utf8(in, out, false);
}

// Returns false on a high surrogate not followed by a low one, or on a lone low surrogate, leaving
// out partly filled.
bool utf16_to_utf8(std::u16string_view in, std::string& out) {
  out.clear();
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t cp = in[i];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 1 >= in.size() || in[i + 1] < 0xDC00 || in[i + 1] > 0xDFFF) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      return false;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return true;
}

namespace {

char16_t fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// '*' matches any run of characters, '?' exactly one; ASCII case is ignored.
bool glob(std::u16string_view pattern, std::u16string_view name) {
  size_t p = 0;
  size_t n = 0;
  // star holds the position of the last '*' and resume the name position it matched from. Against
  // "abc", pattern "a*c" first fails 'c' against 'b', lets the star take "b", then matches 'c'.
  size_t star = std::u16string_view::npos;
  size_t resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == u'?' || fold(pattern[p]) == fold(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::u16string_view::npos) {
      // Let the last star take one more character and try again from there.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

}  // namespace

// A pattern ending in ".*" also matches names without any dot: "data.*" matches "data" because
// "data" matches the pattern without its ".*".
bool wildcard_match(std::u16string_view pattern, std::u16string_view name) {
  if (glob(pattern, name)) return true;
  return pattern.size() >= 2 && pattern.ends_with(u".*") &&
         name.find(u'.') == std::u16string_view::npos &&
         glob(pattern.substr(0, pattern.size() - 2), name);
}

}  // namespace platform
