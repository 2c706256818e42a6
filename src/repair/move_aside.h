#pragma once

#include <string_view>

#include "repair/keep_old.h"

// Clears the way for a new entry at path: with a backup asked for, the entry
// there is renamed to its first free backup name (and finished as keep asks);
// otherwise, or when all backup names are taken, it is deleted (a folder only
// when it is empty). A link is moved or deleted itself, never what it leads
// to. A rename refused for another reason leaves the entry where it is.
void move_aside(std::u16string_view path, KeepOld keep);
