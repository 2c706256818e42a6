// The command letter and the options that follow it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/run_context.h"
#include "common/run_status.h"
#include "create/create_plan.h"
#include "platform/platform.h"

// Linux takes a shell user's command line: a command is its letter or its
// whole word, "--" ends the options, an argument with a second '/' is a path,
// option numbers are digits only, paths are taken from the current folder,
// and create replaces an existing set only with /o. Windows keeps its own.
inline constexpr bool kShellCommandLine = !platform::kWindows;

inline constexpr size_t kCommentLimit = 127;  // characters of /c

// What the command line says besides the run (run_context) and the options
// of the set create writes (create_plan's options).
struct CommandLine {
  char16_t command = 0;         // c, t, v, r or l
  bool file_list = false;       // /f, /fu
  bool file_list_utf8 = false;  // /fu
  bool files_only = false;      // /fo
  bool list_hashes = false;     // /h
  // Only the first non-zero value counts, as with /lp and /rd.
  int verification_level = 0;  // /vl, 0 to 3
  std::u16string comment;      // /c text; later the set's comment or a path buffer
  size_t recovery_arg = 0;     // index of the recovery-file argument
};

// The command a first argument names (c, t, v, r or l), or 0 for none.
// Windows goes by the first character; Linux takes the letter or the whole
// word (c or create) and nothing else.
char16_t command_of(std::u16string_view word);

// Reads the options from args[1] on into line, the run and the plan of
// create and trial, and finds the recovery-file argument. args[0] is the
// command. An error after printing the message of what was wrong.
run_status parse_options(const std::vector<std::u16string>& args, CommandLine& line,
                         run_context& run, create_plan& plan);
