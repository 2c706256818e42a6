// The exit codes of the commands; front ends read them.
#pragma once

#include "common/run_status.h"

inline constexpr int kExitSuccess = 0;        // success, or nothing to do
inline constexpr int kExitError = 1;
inline constexpr int kExitCancelled = 2;
inline constexpr int kExitRepairable = 4;     // verify: repair is possible
inline constexpr int kExitSomeMissing = 4;    // list: some packets are missing
inline constexpr int kExitTooFewBlocks = 12;  // verify and repair
inline constexpr int kExitRepaired = 16;      // repair
inline constexpr int kExitFailed = 20;        // repair: some file could not be repaired

constexpr int exit_code(run_status status) {
  switch (status) {
    case run_status::ok: return kExitSuccess;
    case run_status::error: return kExitError;
    case run_status::cancelled: return kExitCancelled;
  }
  return kExitError;
}
