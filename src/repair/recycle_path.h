#pragma once

#include <string_view>

// Sends a file or folder to the recycle bin: 0 done, 1 the operation was
// aborted, any other value the system's error code.
int recycle_path(std::u16string_view path);
