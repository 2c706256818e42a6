// How the check of an input file and its searches report: the lines they
// print, their progress and the slices they count. In the file's turn on
// the main thread these go to the console, the progress line and the
// verification cache; a search made ahead of its turn on a checking thread
// keeps them for the turn.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "common/reporter.h"
#include "common/run_status.h"

// A slice a search counted, as the verification cache keeps it; counted
// is false for the leading slices, which the search takes as they are.
struct found_note {
  int32_t slice;
  int kind;
  int64_t position;
  bool counted;
};

// What a search made ahead keeps besides what it says: the position it
// reached, which the main thread shows while it waits, and what it
// counted, handed on in turn. It ends once stop() is not ok.
struct ahead_notes {
  std::atomic<int64_t>& done;
  const std::function<run_status()>& stop;
  std::vector<found_note>& notes;
};

struct check_context {
  reporter out;
  ahead_notes* ahead = nullptr;   // set in a search made ahead of its turn
};
