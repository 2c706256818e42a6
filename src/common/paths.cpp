/*
 * Path and name helpers whose rules depend on the platform. On Windows, names compare with ASCII
 * case folded and both slashes separate; elsewhere, names compare unit by unit and only '/'
 * separates. full_path also turns Windows paths into long-path form, and display_path strips that
 * form for output. Recovery-file names are split into stem and extension by finding a .vol part.
 */
#include "common/paths.h"

#include "platform/platform.h"

namespace {

constexpr std::u16string_view kLongPrefix = u"\\\\?\\";
constexpr std::u16string_view kUncPrefix = u"\\\\?\\UNC\\";

// Folds ASCII A-Z only; every other character compares as its UTF-16 unit.
char16_t fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

bool equal_ignore_case(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

// Cuts a recovery-file number (".vol12+34") off the end of stem's last component.
void cut_volume_suffix(std::u16string& stem, size_t name_start) {
  size_t dot = stem.rfind(u'.');
  if (dot != std::u16string::npos && dot >= name_start &&
      is_volume_suffix(std::u16string_view(stem).substr(dot)))
    stem.resize(dot);
}

}  // namespace

bool is_volume_suffix(std::u16string_view text) {
  // After .vol in any case, counts digits and the signs + - _ up to the first other character.
  // .vol12+34 has 4 digits and 1 sign and passes, while .vol12 and .vol+ fail. Nothing after the
  // counted run is looked at.
  if (text.size() < 4 || !equal_ignore_case(text.substr(0, 4), u".vol")) return false;
  int digits = 0, signs = 0;
  for (char16_t c : text.substr(4)) {
    if (c >= u'0' && c <= u'9') {
      ++digits;
    } else if (c == u'+' || c == u'-' || c == u'_') {
      ++signs;
    } else {
      break;
    }
  }
  return digits > 0 && signs == 1;
}

bool is_separator(char16_t c) {
  if constexpr (platform::kWindows) return c == u'\\' || c == u'/';
  return c == u'/';
}

bool names_equal(std::u16string_view a, std::u16string_view b) {
  if constexpr (platform::kWindows) return equal_ignore_case(a, b);
  return a == b;
}

int compare_names(std::u16string_view a, std::u16string_view b) {
  if constexpr (platform::kWindows) return compare_ignore_case(a, b);
  const int c = a.compare(b);
  // Normalised to -1, 0 or 1, like compare_ignore_case.
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int compare_ignore_case(std::u16string_view a, std::u16string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    char16_t x = fold(a[i]), y = fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool ends_with_ignore_case(std::u16string_view text, std::u16string_view suffix) {
  return text.size() >= suffix.size() &&
         equal_ignore_case(text.substr(text.size() - suffix.size()), suffix);
}

bool starts_with_dir(std::u16string_view path, std::u16string_view dir) {
  return path.size() >= dir.size() && names_equal(path.substr(0, dir.size()), dir);
}

int full_path(std::u16string& out, int limit, std::u16string_view path) {
  std::u16string full;
  // An empty path resolves as the current directory; a result of limit characters or more fails.
  if (!platform::resolve_full_path(path.empty() ? u"." : path, full) || full.empty() ||
      full.size() >= static_cast<size_t>(limit))
    return -1;
  if constexpr (platform::kWindows) {
    // Names Windows cannot hold; '*' and '?' pass for input patterns.
    if (full.find_first_of(u"\"<>|") != std::u16string::npos) return -1;
    // Any dot left directly before a backslash after resolving, such as in a.\b, is refused.
    if (full.find(u".\\") != std::u16string::npos) return -1;
    if (full.starts_with(kLongPrefix)) {
      // already in long-path form
    } else if (full.starts_with(u"\\\\")) {
      // \\server\share becomes \\?\UNC\server\share, replacing 2 characters by 8, so 6 more; a
      // drive path gains the 4 characters of \\?\.
      if (full.size() + 6 >= static_cast<size_t>(limit)) return -1;
      full.replace(0, 2, kUncPrefix);
    } else {
      if (full.size() + 4 >= static_cast<size_t>(limit)) return -1;
      full.insert(0, kLongPrefix);
    }
  }
  out = std::move(full);
  return static_cast<int>(out.size());
}

std::u16string_view display_path(std::u16string_view path) {
  if constexpr (platform::kWindows) {
    // The UNC form is tested first because it also begins with the long prefix; stripping it
    // leaves server\share without leading backslashes.
    if (path.starts_with(kUncPrefix)) return path.substr(kUncPrefix.size());
    if (path.starts_with(kLongPrefix)) return path.substr(kLongPrefix.size());
  }
  return path;
}

int path_kind(std::u16string_view path) {
  // Gives 1 for an absolute path, 2 for one with a . or .. component, and 0 otherwise. Anything
  // under 3 characters is 0, which also keeps path[1] in range.
  if (path.size() < 3) return 0;
  if (is_separator(path[0])) return 1;
  if constexpr (platform::kWindows) {
    if (path[1] == u':') return 1;
    if (path.find(u"..\\") != path.npos || path.starts_with(u".\\") ||
        path.find(u"\\.\\") != path.npos)
      return 2;
  }
  if (path.find(u"../") != path.npos || path.starts_with(u"./") ||
      path.find(u"/./") != path.npos)
    return 2;
  return 0;
}

size_t file_name_part(std::u16string_view path) {
  // Starts at the next-to-last character, so a trailing separator is never a split point: dir/file
  // gives 4, a/b/ gives 2 (name b/), and a name without a separator gives 0.
  for (size_t i = path.size() < 2 ? 0 : path.size() - 1; i-- > 0;)
    if (is_separator(path[i])) return i + 1;
  return 0;
}

void copy_file_name(std::u16string_view path, std::u16string& out) {
  out.assign(path.substr(file_name_part(path)));
}

void dir_part(std::u16string_view path, std::u16string& out) {
  out.assign(path.substr(0, file_name_part(path)));
}

void to_backslashes(std::u16string& path) {
  for (char16_t& c : path)
    if (c == u'/') c = u'\\';
}

void to_slashes(std::u16string& path) {
  for (char16_t& c : path)
    if (c == u'\\') c = u'/';
}

void split_recovery_name(std::u16string_view path, std::u16string& stem,
                         std::u16string& extension) {
  stem.assign(path);
  extension.clear();
  size_t name_start = file_name_part(path);
  // For set.vol03+04.par2, the tail .par2 (under 6 characters with its dot) becomes the extension,
  // and the stem set.vol03+04 then loses .vol03+04 to become set. A tail of 6 or more that is no
  // volume part stays in the stem.
  size_t dot = stem.rfind(u'.');
  if (dot == std::u16string::npos || dot < name_start) return;
  std::u16string_view tail = std::u16string_view(stem).substr(dot);
  if (is_volume_suffix(tail)) {
    stem.resize(dot);
  } else if (tail.size() < 6) {
    extension.assign(tail);
    stem.resize(dot);
  }
  cut_volume_suffix(stem, name_start);
}

int compare_directories(std::u16string_view p, std::u16string_view q) {
  size_t a = file_name_part(p), b = file_name_part(q);
  // Directories are ordered first by the length of their part, shorter first, and only equal
  // lengths compare text: a/x sorts before bb/y.
  if (b < a) return 1;
  if (a < b) return -1;
  if (names_equal(p.substr(0, a), q.substr(0, a))) return 0;
  if constexpr (platform::kWindows) return compare_ignore_case(p.substr(0, a), q.substr(0, a));
  return p.substr(0, a) < q.substr(0, a) ? -1 : 1;
}

void work_file_stem(std::u16string_view path, std::u16string& out) {
  out.assign(path);
  // Appends kWorkStemEnd to the whole path, last component included.
  out.append(kWorkStemEnd);
}
