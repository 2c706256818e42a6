#pragma once

struct run_context;

// Base directory, recovery file, processors and memory budget, as every
// command shows them before it starts.
void print_run_settings(const run_context& run);
