#pragma once

#include <string>

// The list command; show_hashes from /h. Returns the exit code.
int list_recovery_set(std::u16string& comment, bool show_hashes);
