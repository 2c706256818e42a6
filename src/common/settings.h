// The run settings: one process-wide record of the options and the planned
// values. The entry point, input gathering and planning write it before a
// command driver runs; from then on the drivers only read it. The set that
// list, verify and repair read is a value of its own (set/recovery_set.h):
// nothing a set file says is written here.
#pragma once

#include <cstdint>
#include <string>

#include "common/name_list.h"

// Path limits in characters, terminator included, as the fields below use them.
inline constexpr int kPathLimit = 1024;
inline constexpr int kRecoveryPathLimit = 1004;
inline constexpr int kBaseDirLimit = 1022;
inline constexpr int kCacheDirLimit = 1009;

// option_bits
inline constexpr uint32_t kOptionBackup = 1u << 0;        // /b
inline constexpr uint32_t kOptionRecycle = 1u << 1;       // /br
inline constexpr uint32_t kOptionMultipleMask = 0x00FFFFFCu;  // /sm value, bits 2-23
inline constexpr int kOptionRateShift = 24;               // /sr value, bits 24-31

struct RunSettings {
  std::u16string recovery_path;   // the recovery file named on the command line, full path
  std::u16string base_dir;        // folder of the input files, full path ending in a separator
  int32_t base_len = 0;           // characters of base_dir
  std::u16string cache_dir;       // folder of the verification cache; empty when not set
  // The plan of create and trial, from the options and the input files; a
  // set that is read keeps its own in its set_parameters.
  int32_t file_count = 0;
  int64_t total_size = 0;
  uint32_t slice_size = 0;
  int32_t slice_count = 0;
  int32_t source_count = 0;
  int32_t full_slice_count = 0;
  int32_t recovery_count = 0;     // negative: a percentage from /rr until planning
  int32_t recovery_file_count = 0;
  int32_t file_block_limit = 0;   // /lr for create and trial, /ld for verify and repair
  uint32_t split_size = 0;
  int32_t replace_range = 0;
  int32_t memory_eighths = 0;     // 0 = automatic
  int32_t cpu_count = 0;
  int32_t cache_skip = 0;
  uint32_t console_code_page = 0;
  uint32_t option_bits = 0;
  NameList names;                 // create and trial: input files relative to base_dir
  NameList external_files;        // full paths; its length is the external list length

  uint32_t slice_multiple() const { return option_bits & kOptionMultipleMask; }
  uint32_t source_rate() const { return option_bits >> kOptionRateShift; }
};

extern RunSettings settings;

// Back to the start state: paths empty, counts 0, lists freed. The code page
// and processor count are the entry point's to set.
void reset_settings();
