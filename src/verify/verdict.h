// The verdict of a verification: whether everything is complete, a repair
// will succeed (or may, with partially damaged data), or how many more
// recovery blocks it needs.
#pragma once

#include <cstdint>

struct verdict_counts {
  int32_t recovery_avail = 0;     // R: usable recovery blocks, partial ones included
  int32_t recovery_partial = 0;   // Pr: of them, partially damaged
  int32_t source_partial = 0;     // Ps: available source blocks with damaged data
  int32_t source_lost = 0;        // L
  uint32_t damage = 0;            // D, the damage summary
};

enum class verdict_kind { complete, ready, need_more, chance };

struct verdict {
  verdict_kind kind = verdict_kind::complete;
  int32_t number = 0;       // need_more: blocks missing; chance: percent
  bool partially = false;   // need_more: some files can be repaired all the same
  int exit_code = 0;        // 0, 4 or 12
};

// use_damaged: option /ld is in force.
verdict decide_verdict(const verdict_counts& counts, bool use_damaged);
// "All Files Complete", "Ready to repair", "Need %d more block" (and "Try to
// repair partially") or "Try to repair with %d%% chance".
void print_verdict(const verdict& result);
