// The UTF-8 list file that carries a selection too long for a command line.
#pragma once

#include <string>
#include <vector>

namespace shellext {

// The list file's full path: under the user's application data when the DLL is
// installed under Program Files (a folder users cannot write), else beside the DLL.
std::wstring list_file_path(const std::wstring& program_folder);

// Writes one path per line; a path that does not fit in 780 UTF-8 bytes is left out.
bool write_list_file(const std::wstring& list_path, const std::vector<std::wstring>& paths);

}  // namespace shellext
