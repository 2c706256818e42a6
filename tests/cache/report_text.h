// The report a command printed, without what progress lines leave behind:
// whether a progress line appears depends on how long the work took.
#pragma once

#include <string>
#include <string_view>

// Drops the progress lines ("%3d%%...\r") and the line end (or "100%" and
// line end) that closes them.
inline std::string report_text(std::string_view console) {
  std::string out;
  bool closing = false;  // a progress line was shown and not yet closed
  while (!console.empty()) {
    size_t end = console.find_first_of("\r\n");
    end = end == std::string_view::npos ? console.size() : end + 1;
    const std::string_view piece = console.substr(0, end);
    console.remove_prefix(end);
    if (piece.back() == '\r' && piece.size() >= 4 && piece[3] == '%') {
      closing = true;
      continue;
    }
    if (closing && (piece == "\n" || piece == "100%\n")) {
      closing = false;
      continue;
    }
    closing = false;
    out += piece;
  }
  return out;
}
