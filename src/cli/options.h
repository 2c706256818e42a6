// The command letter and the options that follow it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/run_context.h"
#include "create/create_plan.h"
#include "create/recovery_layout.h"
#include "platform/platform.h"

// Linux takes a shell user's command line: a command is its letter or its
// whole word, "--" ends the options, an argument with a second '/' is a path,
// option numbers are digits only, paths are taken from the current folder,
// and create replaces an existing set only with /o. Windows keeps its own.
inline constexpr bool kShellCommandLine = !platform::kWindows;

inline constexpr size_t kCommentLimit = 127;  // characters of /c

struct CommandLine {
  char16_t command = 0;         // c, t, v, r or l
  bool no_index = false;        // /in
  bool file_list = false;       // /f, /fu
  bool file_list_utf8 = false;  // /fu
  bool files_only = false;      // /fo
  bool par2 = false;            // /p2
  bool index_names = false;     // /ri
  bool list_hashes = false;     // /h
  bool replace_set = false;     // /o (Linux)
  // The one-digit options; only the first non-zero value of each counts.
  int verification_level = 0;  // /vl, 0 to 3
  int repetition_limit = 0;    // /lp, 0 to 7
  int distribution = 0;        // /rd, 0 to 3
  std::u16string comment;      // /c text; later the set's comment or a path buffer
  size_t recovery_arg = 0;     // index of the recovery-file argument

  // Distribution in bits 0-1 and /ri in bit 2, as create and trial take it.
  int layout() const { return distribution | (index_names ? kLayoutIndexNames : 0); }
  // Bit 0 no index file, bit 1 PAR2-compatible packets, bit 2 replace an
  // existing set (/o).
  int create_flags() const { return (no_index ? 1 : 0) | (par2 ? 2 : 0) | (replace_set ? 4 : 0); }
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
