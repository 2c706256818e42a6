// The command letter and the options that follow it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/run_context.h"
#include "create/create_plan.h"
#include "platform/platform.h"

// Linux takes a shell user's command line: a command is its letter or its
// whole word, "--" ends the options, an argument with a second '/' is a path,
// option numbers are digits only, paths are taken from the current folder,
// and create replaces an existing set only with /o. Windows keeps its own.
inline constexpr bool kShellCommandLine = !platform::kWindows;

// Bits of the command option word, which reaches the drivers in pieces.
inline constexpr uint32_t kCmdNoIndex = 1u << 0;        // /in
inline constexpr uint32_t kCmdFileList = 1u << 1;       // /f, /fu
inline constexpr uint32_t kCmdFileListUtf8 = 1u << 2;   // /fu
inline constexpr uint32_t kCmdPar2 = 1u << 3;           // /p2
inline constexpr uint32_t kCmdListHashes = 1u << 4;     // /h
inline constexpr uint32_t kCmdFilesOnly = 1u << 5;      // /fo
inline constexpr int kCmdLevelShift = 6;                // /vl, bits 6-7
inline constexpr int kCmdRepetitionShift = 8;           // /lp, bits 8-10
inline constexpr int kCmdDistributionShift = 12;        // /rd, bits 12-13
inline constexpr uint32_t kCmdIndexNames = 1u << 14;    // /ri
inline constexpr uint32_t kCmdReplaceSet = 1u << 15;    // /o (Linux)

inline constexpr size_t kCommentLimit = 127;            // characters of /c

struct CommandLine {
  char16_t command = 0;            // c, t, v, r or l
  uint32_t options = 0;            // the command option word
  std::u16string comment;          // /c text; later the set's comment or a path buffer
  size_t recovery_arg = 0;         // index of the recovery-file argument

  int verification_level() const { return (options >> kCmdLevelShift) & 3; }
  int repetition_limit() const { return (options >> kCmdRepetitionShift) & 7; }
  int distribution() const { return (options >> kCmdDistributionShift) & 3; }
  // Distribution in bits 0-1 and /ri in bit 2, as create and trial take it.
  int layout() const { return (options >> kCmdDistributionShift) & 7; }
  // Bit 0 no index file, bit 1 PAR2-compatible packets, bit 2 replace an
  // existing set (/o).
  int create_flags() const {
    return ((options & kCmdNoIndex) ? 1 : 0) | ((options & kCmdPar2) ? 2 : 0) |
           ((options & kCmdReplaceSet) ? 4 : 0);
  }
};

// The command a first argument names (c, t, v, r or l), or 0 for none.
// Windows goes by the first character; Linux takes the letter or the whole
// word (c or create) and nothing else.
char16_t command_of(std::u16string_view word);

// Reads the options from args[1] on into line, the run and the plan of
// create and trial, and finds the recovery-file argument. args[0] is the
// command. 0, or 1 after printing the message of what was wrong.
int parse_options(const std::vector<std::u16string>& args, CommandLine& line, run_context& run,
                  create_plan& plan);
