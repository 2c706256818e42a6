#pragma once

struct recovery_set;

// Deletes, in the folders of the set's input files, the work files that
// repairs which have ended (killed, or cut off by a power loss) left there:
// only files that prove to be such (see common/own_files.h), never one that
// merely carries such a name, one of a run still going, one of the set's
// input files, or anything where a linked folder leads.
void clear_leftovers(const recovery_set& set);
