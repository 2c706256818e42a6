#pragma once

struct recovery_set;

// Deletes the work file of every non-empty input file that is still missing
// or damaged: what was not installed goes. When the checks of the input
// files did not run to their end, every input file's work file goes, since
// the file whose check stopped may have made one already. Errors are
// ignored.
void delete_work_files(const recovery_set& set, bool checks_finished);
