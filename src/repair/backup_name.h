// Numbered backup names: the path followed by "." and 1 to 99.
#pragma once

#include <string>
#include <string_view>

inline constexpr int kBackupNumbers = 99;

std::u16string backup_name(std::u16string_view path, int number);
// The backup name with the lowest number that nothing uses yet; false (and
// backup empty) when all are taken.
bool free_backup_name(std::u16string_view path, std::u16string& backup);
