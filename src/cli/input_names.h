// The name table while input files are gathered. Every entry goes through
// here, and every lookup through an index of the table, so that "never the
// same name twice" stays fast even for the largest trees, where a walk over
// the packed list per name would take minutes.
#pragma once

#include <string_view>

#include "common/run_status.h"

class NameIndex;
struct create_plan;

// Appends name to the name table and to known, the table's index, and
// counts the file; an error after printing the message when the table
// cannot grow.
run_status add_input_name(create_plan& plan, NameIndex& known, std::u16string_view name);
