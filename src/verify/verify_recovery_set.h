#pragma once

#include <cstdint>
#include <string>

#include "set/recovery_set.h"
#include "verify/verdict.h"

struct par_handles;

// What the verification sequence leaves for the verdict, and for repair.
struct verification {
  recovery_set set;
  verdict_counts counts;
  int32_t matched = 0;   // lost slices that matching made available
};

// Repair's additions to the sequence: the PAR handle array, opened (with
// the scratch file) once the slices are laid out and given to the check of
// the recovery files, whose scratch file goes when nothing was written to
// it. The input-file checks then create the work files.
struct repair_additions {
  par_handles& handles;
  int (*open_handles)(const recovery_set& set, par_handles& handles);   // 0, or the result
  void (*drop_empty_scratch)(par_handles& handles);
};

// The verify command at verification level 0 to 3; comment receives the set's
// comment and serves as a path buffer. Returns the exit code.
int verify_recovery_set(std::u16string& comment, int level);

// The sequence of verify up to its verdict: reads the set, checks the
// recovery and the input files, counts what is available and prints the
// report so far. repair is null for verify. 0, or the command's result.
int run_verification(std::u16string& comment, int level, const repair_additions* repair,
                     verification& out);
