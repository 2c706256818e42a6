// The lines of the verify report that name a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/reporter.h"

// Status columns of the input-file table.
inline constexpr const char* kStatusComplete = "Complete";
inline constexpr const char* kStatusAppended = "Appended";
inline constexpr const char* kStatusDamaged = "Damaged ";
inline constexpr const char* kStatusMissing = "Missing ";
inline constexpr const char* kStatusMoved = "Moved   ";
inline constexpr const char* kStatusMisnamed = "Misnamed";
inline constexpr const char* kStatusFound = "Found   ";

// "%13I64d %6d/%6d <status> : \"%s\"\n", after closing any progress line.
// name is in the console code page.
void print_input_line(const reporter& out, int64_t size, int32_t found, int32_t total,
                      const char* status, std::string_view name);

// Why an input file is not read where it belongs (path in the long form):
// a folder on its path is a symbolic link.
void print_linked_folder(const reporter& out, std::u16string_view path);

// Text in the console code page, control characters shown as spaces.
std::string console_text(std::u16string_view text);
