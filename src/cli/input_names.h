// The name table while input files are gathered. Every entry goes through
// here so that "never the same name twice" stays a hash lookup even for the
// largest trees, where a walk over the packed list per name would take
// minutes.
#pragma once

#include <string_view>

struct create_plan;

// 1 when the name table holds name (the same-file rule of names_equal), else 0.
int input_name_known(const create_plan& plan, std::u16string_view name);
// Appends name to the name table; 0, or 1 when the table cannot grow.
int input_name_add(create_plan& plan, std::u16string_view name);
// Frees the lookup once gathering is over; the name table stays.
void input_names_done();
