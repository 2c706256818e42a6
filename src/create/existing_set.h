// Create on Linux never replaces a recovery set unasked: a second create of
// the same name would leave the old set's other recovery files beside the
// new ones, where verify finds them useless. With /o the old set goes.
#pragma once

#include "common/run_status.h"
#include "create/create_plan.h"

// Before anything is written: refuses when a file the planned set would
// write exists (the index file unless /in, the recovery files, split
// pieces), or a recovery file of the set's name does, naming it: an error
// after the message.
run_status refuse_existing_set(const create_plan& plan);

// After the set was created with /o: removes the recovery files of its name
// that it did not write, when they hold a recovery set's packets (a user's
// file that only carries such a name stays). An error after the message.
run_status remove_replaced_files(const create_plan& plan);
