// How a step of a command ended: done, failed after printing its message,
// or stopped by the user. The steps hand it up as it is; the command turns
// it into its exit code (common/exit_codes.h).
#pragma once

#include <cstdint>

enum class run_status : uint8_t {
  ok,
  error,       // the message is printed
  cancelled,   // the user pressed c (or Ctrl-C)
};
