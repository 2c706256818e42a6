// Creating the folders a file path needs.
#pragma once

#include <string_view>

// Creates the missing folders above path (a file or a folder with a trailing
// separator): 0 they exist or were made; 1 the system refused one; 2 a file
// stands where a folder should be.
int create_directory(std::u16string_view path);
