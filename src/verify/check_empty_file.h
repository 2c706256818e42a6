// The check of an input entry of size 0: an empty file, or a folder (a
// name ending in a separator), judged by presence alone.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/reporter.h"
#include "common/run_status.h"

class search_scope;
struct recovery_set;

// Sets the entry's state (complete, appended, missing, moved; folder
// present, missing or moved) and prints its line to out; shown is its name in the
// console code page; scope serves the search elsewhere. An entry behind a
// linked folder is missing where it belongs, and a line says why. ok, or
// error when the name table cannot grow.
run_status check_empty_file(std::string_view shown, int32_t file, recovery_set& set,
                            search_scope& scope, const reporter& out);
