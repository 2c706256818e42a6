#include "verify/input_names.h"

#include "common/name_list.h"
#include "common/own_files.h"
#include "common/paths.h"

namespace {

// What follows an input name in a name taken by it.
bool is_taken_by(std::u16string_view rest, int mode) {
  if (rest.empty()) return true;
  if ((mode & kTakenByWorkFile) != 0 && rest.starts_with(kWorkStemEnd) &&
      is_own_suffix(rest.substr(kWorkStemEnd.size())))
    return true;
  return (mode & kTakenByPiece) != 0 && rest.size() >= 2 && (rest[0] == u'.' || rest[0] == u'_');
}

}  // namespace

bool is_input_name(const NameList& names, std::u16string_view name, int mode) {
  for (int at = 0; at < names.length; at = next_name(names, at)) {
    const std::u16string_view input = name_at(names, at);
    if (name.size() >= input.size()) {
      if (names_equal(name.substr(0, input.size()), input) &&
          is_taken_by(name.substr(input.size()), mode))
        return true;
    } else if ((mode & kTakenByPrefix) != 0 && names_equal(input.substr(0, name.size()), name)) {
      return true;
    }
  }
  return false;
}
