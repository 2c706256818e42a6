// Creating the folders a file path needs, and telling whether a path
// below a folder leaves it through a symbolic link.
#pragma once

#include <string_view>

// Creates the missing folders above path (a file or a folder with a trailing
// separator): 0 they exist or were made; 1 the system refused one; 2 a file
// stands where a folder should be.
int create_directory(std::u16string_view path);

// True when one of the folders on path below base (path starts with base)
// is a symbolic link (on Windows any reparse point): what is written there
// lands wherever the link leads. Folders that do not exist end the search.
bool leads_through_link(std::u16string_view base, std::u16string_view path);
