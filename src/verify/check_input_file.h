// The check of one input file of size above 0: where it belongs, then, when
// it is not complete there, the search of its damaged copy for slices.
#pragma once

#include <cstdint>
#include <string_view>

struct ahead_check;
struct recovery_set;

// Fills check with the full check of the file's bytes when the file is
// there, long enough and not known to the cache, so that it can be made
// ahead of the file's turn.
void plan_input_check(int32_t file, recovery_set& set, ahead_check& check);

// Decides the file's state (complete, appended, damaged, missing), marks
// its available slices and prints its line. buffer holds 3 slices for the
// fast search, or is null; shown is the file's name in the console code
// page; flags are kSimpleSearch and kRepairRun (which creates the work
// file the file is rebuilt in); early is the check made ahead, taken when
// it read the file as it is now. 0 done; 1 error (message printed); 2
// cancelled.
int check_input_file(uint8_t* buffer, std::string_view shown, int32_t file, int flags,
                     const ahead_check& early, recovery_set& set);
