// Building the front end's command line from selected paths.
#pragma once

#include <cstddef>
#include <string>

namespace shellext {

// Longest command line that starting a process accepts, its terminator included.
constexpr std::size_t command_line_limit = 32767;

// Appends a path so that the usual argument parsing gives it back unchanged: a
// path with a space (or other separating character) is enclosed in double quotes,
// any other path is appended as it is.
void append_argument(std::wstring& line, const std::wstring& path);

// Whether a selection of `count` paths with `length_sum` characters in all is
// given on the command line rather than through a list file: room is counted for
// "/create" and for a space and two quotes per path.
bool selection_fits_command_line(std::size_t length_sum, std::size_t count);

}  // namespace shellext
