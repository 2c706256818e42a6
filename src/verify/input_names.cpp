#include "verify/input_names.h"

#include "common/name_index.h"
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

bool is_input_name(const NameIndex& names, std::u16string_view name, int mode) {
  // Each way name can be an input name and a rest is one lookup.
  for (size_t length = 1; length <= name.size(); ++length)
    if (is_taken_by(name.substr(length), mode) && names.contains(name.substr(0, length)))
      return true;
  return (mode & kTakenByPrefix) != 0 && names.has_longer(name);
}
