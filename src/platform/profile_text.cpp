// The contents of a profile file: reading and writing the text form.
#include <algorithm>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/profile.h"

namespace platform {

namespace {

// Only ASCII A to Z are lowered, so "KEY" and "key" meet but non-ASCII letters keep their case.
// Both the section index and the key indexes are keyed by this form.
std::u16string fold(std::u16string_view name) {
  std::u16string folded(name);
  for (char16_t& c : folded)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return folded;
}

bool is_blank(char16_t c) { return c == u' ' || c == u'\t'; }

// Only spaces and tabs count as blanks. Other whitespace stays part of a name or value.
std::u16string_view trim(std::u16string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// A file starting with FF FE is read as UTF-16LE pairs. An odd last byte is dropped: 5 bytes give
// the mark plus one character. Everything else is lenient UTF-8, where a bad byte becomes U+FFFD.
std::u16string decode(std::string_view bytes) {
  std::u16string text;
  if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      text.push_back(char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    return text;
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  detail::decode_utf8(bytes, text, true);
  return text;
}

}  // namespace

namespace detail {

// Reads leading blanks, an optional '+', then digits up to the first non-digit, clamping at
// UINT32_MAX. " +42abc" gives 42. "-5" gives 0, because '-' stops the loop at once. "99999999999"
// gives 4294967295.
uint32_t profile_number(std::u16string_view value) {
  value = trim(value);
  if (!value.empty() && value.front() == u'+') value.remove_prefix(1);
  uint64_t number = 0;
  for (const char16_t c : value) {
    if (c < u'0' || c > u'9') break;
    number = std::min<uint64_t>(number * 10 + (c - u'0'), UINT32_MAX);
  }
  return uint32_t(number);
}

}  // namespace detail

ProfileText::Section* ProfileText::section(std::u16string_view name) {
  const auto found = index_.find(fold(name));
  return found == index_.end() ? nullptr : &sections_[found->second];
}

const ProfileText::Section* ProfileText::section(std::u16string_view name) const {
  const auto found = index_.find(fold(name));
  return found == index_.end() ? nullptr : &sections_[found->second];
}

// emplace keeps an existing index entry. A duplicate key therefore stays reachable through its
// first entry, while both entries are kept and written back by bytes.
void ProfileText::add(Section& section, std::u16string_view key, std::u16string_view value) {
  section.index.emplace(fold(key), section.entries.size());
  section.entries.push_back({std::u16string(key), std::u16string(value)});
}

void ProfileText::clear() {
  sections_.clear();
  index_.clear();
}

void ProfileText::parse(std::string_view bytes) {
  // Clearing first means a second parse replaces the contents rather than adding to them.
  clear();
  const std::u16string text = decode(bytes);
  // Lines before the first section belong to a nameless one, kept as read.
  sections_.push_back({});
  Section* current = &sections_.back();
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string_view line = trim(std::u16string_view(text).substr(start, end - start));
    // CR LF is skipped as one line end; a lone CR or LF is skipped as one character. On the last
    // line end equals the size, and start passes the size, which ends the loop.
    start = end + (text.compare(end, 2, u"\r\n") == 0 ? 2 : 1);
    if (line.empty() || line.front() == u';') continue;
    if (line.front() == u'[') {
      // The name runs from after '[' to the last ']', or to the line's end when there is none. "[
      // Main ]" gives "Main".
      const size_t close = line.rfind(u']');
      const std::u16string_view name = trim(line.substr(
          1, close == std::u16string_view::npos ? std::u16string_view::npos : close - 1));
      // A section named twice goes on where it first stood.
      if (Section* seen = section(name)) {
        current = seen;
        continue;
      }
      index_.emplace(fold(name), sections_.size());
      sections_.push_back({std::u16string(name), {}, {}});
      current = &sections_.back();
      continue;
    }
    // A line without '=' becomes a key with an empty value. Text after a second '=' stays in the
    // value: "a=b=c" gives key "a" and value "b=c".
    const size_t equals = line.find(u'=');
    const std::u16string_view key = trim(line.substr(0, equals));
    const std::u16string_view value =
        equals == std::u16string_view::npos ? std::u16string_view() : trim(line.substr(equals + 1));
    add(*current, key, value);
  }
}

std::string ProfileText::bytes() const {
  std::u16string text;
  for (const Section& s : sections_) {
    // Entries of a section named twice in the file are all written under its first header, because
    // parse gathered them there.
    if (!s.name.empty()) text += u"[" + s.name + u"]\r\n";
    for (const Entry& e : s.entries) {
      if (!e.removed) text += e.key + u"=" + e.value + u"\r\n";
    }
  }
  std::string out;
  // Conversion fails only on surrogates that are not paired. The second pass replaces every
  // surrogate, paired ones included, so it cannot fail.
  if (!utf16_to_utf8(text, out)) {
    // Unpaired surrogates from a UTF-16 file have no UTF-8 form.
    for (char16_t& c : text)
      if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    utf16_to_utf8(text, out);
  }
  return out;
}

const std::u16string* ProfileText::find(std::u16string_view section_name,
                                        std::u16string_view key) const {
  const Section* s = section(section_name);
  if (s == nullptr) return nullptr;
  const auto found = s->index.find(fold(key));
  return found == s->index.end() ? nullptr : &s->entries[found->second].value;
}

// A new section is appended after all others, and a new key after the section's last entry. An
// existing key has only its first live entry changed.
void ProfileText::set(std::u16string_view section_name, std::u16string_view key,
                      std::u16string_view value) {
  Section* s = section(section_name);
  if (s == nullptr) {
    index_.emplace(fold(section_name), sections_.size());
    sections_.push_back({std::u16string(section_name), {}, {}});
    s = &sections_.back();
  }
  const auto found = s->index.find(fold(key));
  if (found == s->index.end()) {
    add(*s, key, value);
  } else {
    s->entries[found->second].value = value;
  }
}

// Entries are only marked and never erased, so the positions held by the index stay valid. With
// "a=1" and "A=2" in one section, removing "a" marks the first entry, and find then returns "2".
void ProfileText::remove(std::u16string_view section_name, std::u16string_view key) {
  Section* s = section(section_name);
  if (s == nullptr) return;
  const std::u16string folded = fold(key);
  const auto found = s->index.find(folded);
  if (found == s->index.end()) return;
  s->entries[found->second].removed = true;
  // A second entry of the same key is found from now on.
  const auto later =
      std::find_if(s->entries.begin() + std::ptrdiff_t(found->second) + 1, s->entries.end(),
                   [&](const Entry& e) { return !e.removed && fold(e.key) == folded; });
  if (later == s->entries.end()) {
    s->index.erase(found);
  } else {
    found->second = size_t(later - s->entries.begin());
  }
}

}  // namespace platform
