// Numbered backup names: the path followed by "." and 1 to 99.
#pragma once

#include <functional>
#include <string>
#include <string_view>

inline constexpr int kBackupNumbers = 99;

std::u16string backup_name(std::u16string_view path, int number);
// The backup name with the lowest number that nothing uses yet; false (and
// backup empty) when all are taken.
bool free_backup_name(std::u16string_view path, std::u16string& backup);

enum class Renamed { done, all_taken, refused };
// Moves from to the first of name(1) to name(99) that nothing holds, never
// replacing what is there; to receives the name. all_taken when every one
// is held, refused when the move failed for another reason.
Renamed move_to_free_name(std::u16string_view from, const std::function<std::u16string(int)>& name,
                          std::u16string& to);
