#include "verify/similar_names.h"

#include "common/paths.h"

namespace {

// An extension shorter than this is cut off and matched on its own.
constexpr size_t kShortExtension = 8;
constexpr char16_t kWide = 0x80;

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

bool same_letters(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && compare_ignore_case(a, b) == 0;
}

// The text from the last '.' when it is short, else empty.
std::u16string_view short_extension(std::u16string_view name) {
  const size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos || name.size() - dot >= kShortExtension) return {};
  return name.substr(dot);
}

bool all_digits(std::u16string_view text) {
  if (text.empty()) return false;
  for (char16_t c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// One or more digits whose value is 1 to 999: a piece number.
bool is_piece_number(std::u16string_view text) {
  if (!all_digits(text)) return false;
  unsigned value = 0;
  for (char16_t c : text) {
    value = value * 10 + unsigned(c - u'0');
    if (value > 999) return false;
  }
  return value >= 1;
}

// Names whose letters outside ASCII were replaced or dropped: similar when
// at least half of the characters walked on either side matched.
bool loosely_similar(std::u16string_view base, std::u16string_view name) {
  size_t i = 0, j = 0, matches = 0;
  while (i < base.size() && j < name.size()) {
    const char16_t n = lower(name[j]);
    if (lower(base[i]) == n) {
      ++i;
      ++j;
      ++matches;
    } else if (n < kWide) {
      ++i;
    } else {
      ++j;
    }
  }
  return 2 * matches >= i && 2 * matches >= j;
}

}  // namespace

std::u16string similar_name_pattern(std::u16string_view name) {
  const std::u16string_view extension = short_extension(name);
  std::u16string pattern(name.substr(0, name.size() - extension.size()));
  if (!extension.empty()) pattern.append(u"*").append(extension);
  pattern += u'*';
  return pattern;
}

bool wide_char_pattern(std::u16string_view name, size_t path_length, std::u16string& pattern) {
  const std::u16string_view extension = short_extension(name);
  const std::u16string_view stem = name.substr(0, name.size() - extension.size());
  size_t wide = 0;
  for (char16_t c : stem) wide += c >= kWide;
  if (wide == 0 || 4 * wide > path_length) return false;
  pattern.clear();
  for (char16_t c : stem) {
    if (c < kWide) {
      pattern += c;
    } else if (pattern.empty() || pattern.back() != u'*') {
      pattern += u'*';
    }
  }
  if (!extension.empty()) {
    if (pattern.empty() || pattern.back() != u'*') pattern += u'*';
    pattern += extension;
  }
  if (pattern.back() != u'*') pattern += u'*';
  return true;
}

bool is_similar_name(std::u16string_view found, std::u16string_view name) {
  // A piece of the whole name: movie.avi.001, movie.avi_12.
  if (found.size() >= name.size() && same_letters(found.substr(0, name.size()), name)) {
    const std::u16string_view rest = found.substr(name.size());
    return rest.size() >= 2 && (rest[0] == u'.' || rest[0] == u'_') &&
           is_piece_number(rest.substr(1));
  }
  std::u16string_view extension = short_extension(found);
  std::u16string_view base = found.substr(0, found.size() - extension.size());
  const std::u16string_view name_extension = short_extension(name);
  if (!same_letters(extension, name_extension)) {
    // A numbered piece whose name is written differently: film.avi.001.
    if (extension.empty() || !is_piece_number(extension.substr(1))) return false;
    if (base.find(u'.') == std::u16string_view::npos) return false;
    const std::u16string_view inner = short_extension(base);
    if (!inner.empty()) {
      extension = inner;
      base = base.substr(0, base.size() - inner.size());
    }
    if (!same_letters(extension, name_extension)) return false;
  }
  const size_t k = name.size() - extension.size();
  if (base.size() >= k && same_letters(base.substr(0, k), name.substr(0, k))) {
    // movie.002.avi, movie.part.avi; not movie_copy.avi.
    if (base.size() == k || base[k] != u'.') return false;
    const std::u16string_view mark = base.substr(k + 1);
    if (mark.find(u'.') != std::u16string_view::npos) return false;
    if (!all_digits(mark)) return true;
    return !name_extension.empty() && !all_digits(name_extension.substr(1));
  }
  return loosely_similar(base, name);
}
