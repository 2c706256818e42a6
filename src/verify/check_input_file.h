// The check of one input file of size above 0: where it belongs, then, when
// it is not complete there, the search of its damaged copy for slices.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/reporter.h"
#include "common/run_status.h"
#include "platform/platform.h"
#include "set/recovery_set.h"
#include "verify/check_context.h"
#include "verify/work_file_maker.h"

struct ahead_check;
class search_scope;

inline constexpr int kNotSearched = -1;

// The search of a damaged input file made on a checking thread as soon as
// its check ahead failed; it waits there for the file's turn, which takes
// it, failed or not, while the file is still the one it read and otherwise
// gives it back.
struct ahead_search {
  int found = kNotSearched;            // the slices found, the leading ones included
  run_status status = run_status::ok;  // how the search ended
  std::string report;                  // what it said, to be printed in turn
  std::vector<slice_entry> before;     // the file's slice entries before the search
  std::vector<found_note> notes;       // what it counted, to be handed on in turn
  platform::File work;                 // repair's work file, with what was found
};

// Whether the fast search of a damaged file may run on the checking
// threads: not in the simple search, nor with the cache on (its records are
// made in turn), nor when a buffer per thread exceeds the memory budget.
// flags as for check_input_file.
bool may_search_ahead(const recovery_set& set, int flags);

// Fills check with the full check of the file's bytes when the file is
// there, long enough and not known to the cache, so that it can be made
// ahead of the file's turn; with it, when searches_ahead (may_search_ahead),
// the search of the file should the check fail, into search. flags and
// make_work as for check_input_file.
void plan_input_check(int32_t file, int flags, work_file_maker make_work, bool searches_ahead,
                      recovery_set& set, ahead_check& check, ahead_search& search);

// Decides the file's state (complete, appended, damaged, missing), marks
// its available slices and prints its line. buffer holds 3 slices for the
// fast search, or is null; shown is the file's name in the console code
// page; flags are kSimpleSearch and kRepairRun; make_work is repair's
// maker of the work file the file is rebuilt in, null in verify; early is
// the check made ahead, taken when
// it read the file as it is now, with the search made ahead, if any; scope
// serves the searches beyond the file's place; out takes what the check
// says, that of the search made ahead included. A file behind a linked
// folder is not read: it is missing, and a line says why.
run_status check_input_file(uint8_t* buffer, std::string_view shown, int32_t file, int flags,
                            work_file_maker make_work, const ahead_check& early,
                            recovery_set& set, search_scope& scope, const reporter& out,
                            ahead_search* ahead = nullptr);
