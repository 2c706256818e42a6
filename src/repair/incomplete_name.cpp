/*
 * Builds the name a partial work file is kept under, putting the tag before a short extension or
 * at the end.
 */
#include "repair/incomplete_name.h"

#include <string>

#include "common/paths.h"

namespace {

constexpr size_t kShortTagFrom = 1013;
constexpr size_t kExtensionBelow = 6;   // characters, dot included

}  // namespace

void incomplete_name(std::u16string_view path, int number, std::u16string& out) {
  const std::u16string_view tag = path.size() >= kShortTagFrom ? u".incomp" : u".incomplete";
  const size_t dot = path.rfind(u'.');
  // An extension counts only when its dot is in the file name part and fewer than 6 characters
  // from the end, dot included. photo.jpeg has 5, so it qualifies.
  const bool has_extension =
      dot != std::u16string_view::npos && dot >= file_name_part(path) && path.size() - dot < kExtensionBelow;
  const size_t at = has_extension ? dot : path.size();
  out.assign(path.substr(0, at));
  out += tag;
  // With number 2, ".2" follows the tag.
  if (number > 1) {
    out += u'.';
    for (const char digit : std::to_string(number)) out += char16_t(digit);
  }
  out += path.substr(at);
}
