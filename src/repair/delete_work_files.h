#pragma once

struct recovery_set;

// Deletes the work file of every non-empty input file that is still missing
// or damaged (or was never checked): what was not installed goes. Errors
// are ignored.
void delete_work_files(const recovery_set& set);
