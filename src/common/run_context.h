// What travels together through one run of a command, as the command line
// and its options decide it: where the set and its input files are, the
// external files, the verification cache, what repair keeps of the files it
// replaces, and how much of the machine the run may use. The entry point
// makes one and hands it down; nothing below it writes to it. The plan of
// create and trial is a value of its own (create/create_plan.h), and a set
// that is read keeps what its files say in its set_parameters.
#pragma once

#include <cstdint>
#include <string>

#include "common/name_list.h"

// Path limits in characters, terminator included.
inline constexpr int kPathLimit = 1024;
inline constexpr int kRecoveryPathLimit = 1004;
inline constexpr int kBaseDirLimit = 1022;
inline constexpr int kCacheDirLimit = 1009;

// What repair does with an existing file that it overwrites, shortens or
// moves out of the way (options /b and /br).
enum class KeepOld {
  none,     // overwritten or deleted
  backup,   // /b: kept under a backup name
  recycle,  // /br: kept under a backup name that then goes to the recycle bin
};

// The share of the machine a run may use.
struct machine_share {
  int32_t memory_eighths = 0;  // /m: eighths of the available memory; 0 = automatic
  int32_t cpu_count = 1;       // threads for hashing and coding
};

struct run_context {
  std::u16string recovery_path;  // the recovery file named on the command line, full path
  std::u16string base_dir;       // folder of the input files, full path ending in a separator
  NameList external_files;       // full paths of the files named after the recovery file
  std::u16string cache_dir;      // folder of the verification cache; empty when not set
  int32_t cache_skip = 0;        // /vs
  // /ld: the digit times 16, the least damage class of a slice that may
  // still be used; 0 uses no damaged slice.
  int32_t partial_limit = 0;
  KeepOld keep_old = KeepOld::none;
  machine_share machine;
};
