// The verification of a recovery set up to its verdict, shared by verify
// and repair: find and read the set, check the recovery files and every
// input file, search for lost slices and count what is available. It prints
// the whole report but not the verdict; the caller decides from the counts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "cache/verification_cache.h"
#include "common/run_context.h"
#include "common/run_status.h"
#include "set/recovery_set.h"
#include "verify/verdict.h"
#include "verify/work_file_maker.h"

struct recovery_sink;

struct examination {
  recovery_set set;        // the tables as the checks leave them
  // The run's verification cache, hung on the set; the command closes it.
  verification_cache cache;
  verdict_counts counts;   // R, Pr, Ps, L and the damage summary D
  int32_t threshold = 0;   // the least damage class /ld accepts, 0 without /ld
  int flags = 0;           // level, kRepairRun, kSimpleSearch as the checks ran
  // Lost slices made available by matching them with identical ones, plus
  // kDamageSelfRestorable when some missing or damaged file has every slice.
  int32_t match = 0;
  int32_t source_avail = 0;   // available source blocks
};

// What repair adds to the examination.
struct repair_steps {
  // Receives the PAR files that hold usable recovery blocks, and the
  // burst-corrected recovery blocks.
  recovery_sink* sink = nullptr;
  // After the slices are laid out, before the tables are allocated: where
  // the sink keeps what it receives.
  std::function<run_status(const recovery_set& set)> open_sink;
  // Once every slice checksum is known: the sink received all it will.
  std::function<void()> sink_filled;
  // Before the input files are checked: what ended runs left beside them.
  void (*clear_leftovers)(const recovery_set& set) = nullptr;
  // Called by the input checks once a damaged or missing file needs the
  // work file it is rebuilt in.
  work_file_maker make_work_file = nullptr;
};

// Runs the verification at level 0 to 3; comment receives the set's comment
// and serves as a path buffer. repair is null for verify; with it the input
// checks have the work files made that the damaged files are rebuilt in. Ok
// when the examination ran to the verdict.
run_status examine_recovery_set(const run_context& run, std::u16string& comment, int level,
                         const repair_steps* repair, examination& out);
