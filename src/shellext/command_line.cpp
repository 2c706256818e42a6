#include "command_line.h"

namespace shellext {

void append_argument(std::wstring& line, const std::wstring& path) {
  if (!path.empty() && path.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += path;
    return;
  }
  // Inside quotes, backslashes count as escapes only before a quote: double those
  // (and the ones before the closing quote) so that "C:\a b\" stays one argument.
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : path) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

bool selection_fits_command_line(std::size_t length_sum, std::size_t count) {
  return length_sum + 3 * count + 7 < 32768;
}

}  // namespace shellext
