#pragma once

struct recovery_set;

// Deletes every work file this run made that is still under its name: what
// was not installed or kept goes, and so does what a check that did not run
// to its end made. Errors are ignored.
void delete_work_files(recovery_set& set);
