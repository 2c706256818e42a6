/*
 * Turns a name from a set into a relative path that stays below the base folder. It strips control
 * characters and turns '/' into the separator. On Windows it also replaces forbidden characters,
 * drops trailing dots and spaces and guards reserved device names. It then removes empty, "." and
 * ".." components. When the name was changed and a list is given, a clash with a listed name is
 * resolved by a numbered suffix.
 */
#include "common/file_names.h"

#include <algorithm>
#include <vector>

#include "common/name_list.h"
#include "common/paths.h"
#include "platform/platform.h"

namespace {

constexpr char16_t kSep = platform::kSeparator;
constexpr size_t kLongestName = 1024;

// Only ASCII letters are folded, which is all the reserved words need.
char16_t upper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

bool begins_with_upper(std::u16string_view text, std::u16string_view word) {
  if (text.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (upper(text[i]) != word[i]) return false;
  return true;
}

// A reserved word counts when the end, a dot or a separator follows it: CON and CON.txt match,
// CONSOLE does not.
bool ends_component(std::u16string_view rest, size_t at) {
  return at == rest.size() || rest[at] == u'.' || rest[at] == kSep;
}

int remove_control_characters(std::u16string& name) {
  auto kept = std::remove_if(name.begin(), name.end(), [](char16_t c) { return c < 0x20; });
  if (kept == name.end()) return 0;
  name.erase(kept, name.end());
  return kNameEdited;
}

// Turns '/' into the separator and, on Windows, the characters Windows
// forbids into '_'. Returns the flags.
int clean_characters(std::u16string& name) {
  int flags = 0;
  for (char16_t& c : name) {
    if (c == u'/') {
      c = kSep;
      flags |= kNameSeparators;
    } else if (platform::kWindows && (c == u'\\' || c == u'"' || c == u':' || c == u'*' ||
                                      c == u'?' || c == u'<' || c == u'>' || c == u'|')) {
      c = u'_';
      flags |= kNameReplaced;
    }
  }
  return flags;
}

// Windows drops dots and spaces at the end of a name and of a folder name.
int drop_trailing_dots(std::u16string& name) {
  int flags = 0;
  size_t end = name.find_last_not_of(u". ");
  end = end == std::u16string::npos ? 0 : end + 1;
  if (end != name.size()) {
    name.resize(end);
    flags |= kNameEdited;
  }
  // Dots and spaces before a separator, whole runs, scanning from the end.
  for (size_t i = name.size(); i-- > 1;) {
    if (name[i] != kSep) continue;
    size_t start = i;
    while (start > 0 && (name[start - 1] == u'.' || name[start - 1] == u' ')) --start;
    if (start != i) {
      name.erase(start, i - start);
      flags |= kNameEdited;
      i = start;
    }
  }
  return flags;
}

// Drops empty, "." and ".." components (so a leading separator too), which
// would name the base directory or leave it; a folder entry keeps its
// trailing separator. Windows has no "." or ".." left here: the dots went
// with the other trailing dots.
int keep_inside(std::u16string& name) {
  std::u16string kept;
  kept.reserve(name.size());
  size_t start = 0;
  while (start < name.size()) {
    size_t end = name.find(kSep, start);
    if (end == std::u16string::npos) end = name.size();
    const std::u16string_view part = std::u16string_view(name).substr(start, end - start);
    if (!part.empty() && part != u"." && part != u"..") {
      if (!kept.empty()) kept += kSep;
      kept += part;
    }
    start = end + 1;
  }
  // A name that keeps nothing, such as "..", ends empty with no separator; otherwise a folder's
  // trailing separator is restored, so /a/./b/ becomes a/b/.
  if (!kept.empty() && name.back() == kSep) kept += kSep;
  if (kept == name) return 0;
  name = std::move(kept);
  return kNameEdited;
}

// Puts "_" before every reserved component, last to first.
int guard_reserved(std::u16string& name, int& flags) {
  std::vector<size_t> starts{0};
  for (size_t i = 0; i < name.size(); ++i)
    if (name[i] == kSep) starts.push_back(i + 1);
  // Inserting from the last component backwards leaves the recorded starts of earlier components
  // valid.
  for (auto start = starts.rbegin(); start != starts.rend(); ++start) {
    if (!is_reserved_name(std::u16string_view(name).substr(*start))) continue;
    // A name of 1023 characters or more is refused rather than lengthened.
    if (name.size() >= kLongestName - 1) return kNameInvalid;
    name.insert(*start, 1, u'_');
    flags |= kNameEdited;
  }
  return 0;
}

int make_unique(std::u16string& name, const NameList& list, int flags) {
  // Three characters are added, so a name of 1021 characters or more is refused.
  if (name.size() >= kLongestName - 3) return kNameInvalid;
  size_t at;
  if (!name.empty() && name.back() == kSep) {
    at = name.size() - 1;
  } else {
    size_t component = file_name_part(name);
    size_t dot = name.rfind(u'.');
    // For dir/report.txt the candidates run from dir/report(1).txt to dir/report(9).txt; a name
    // with no such dot gets the number at its end.
    at = (dot != std::u16string::npos && dot > component) ? dot : name.size();
  }
  for (char16_t digit = u'1'; digit <= u'9'; ++digit) {
    std::u16string candidate = name;
    candidate.insert(at, {u'(', digit, u')'});
    if (!name_in_list(list, candidate)) {
      name = std::move(candidate);
      return flags | kNameEdited;
    }
  }
  // When all nine numbered forms are taken, the name is refused.
  return kNameInvalid;
}

}  // namespace

int is_reserved_name(std::u16string_view rest) {
  for (std::u16string_view word : {u"CON", u"PRN", u"AUX", u"NUL"})
    if (rest.size() > 2 && begins_with_upper(rest, word) && ends_component(rest, 3)) return 1;
  for (std::u16string_view word : {u"COM", u"LPT"})
    if (rest.size() >= 4 && begins_with_upper(rest, word) && rest[3] >= u'1' && rest[3] <= u'9' &&
        ends_component(rest, 4))
      return 1;
  if (rest.size() > 5 && begins_with_upper(rest, u"CLOCK$") && ends_component(rest, 6)) return 1;
  return 0;
}

int sanitize_name(std::u16string& name, const NameList* list) {
  int flags = remove_control_characters(name);
  // The length limit applies after control characters are removed and before any other edit.
  if (name.size() > kLongestName) return kNameInvalid;
  flags |= clean_characters(name);
  if (platform::kWindows) flags |= drop_trailing_dots(name);
  flags |= keep_inside(name);
  if (platform::kWindows && guard_reserved(name, flags) != 0) return kNameInvalid;
  // Only a name whose characters were replaced or edited is checked against the list; turning '/'
  // into the separator alone does not count. An empty result, or one already in the list, gets a
  // numbered form.
  if ((flags & (kNameReplaced | kNameEdited)) == 0 || list == nullptr) return flags;
  if (!name.empty() && !name_in_list(*list, name)) return flags;
  return make_unique(name, *list, flags);
}
