#include "cli/entry.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cli/base_directory.h"
#include "cli/creation_input.h"
#include "cli/external_files.h"
#include "cli/options.h"
#include "cli/recovery_name.h"
#include "cli/self_test.h"
#include "cli/settings_printout.h"
#include "cli/usage.h"
#include "common/console.h"
#include "common/exit_codes.h"
#include "common/run_context.h"
#include "common/test_hook.h"
#include "create/create_plan.h"
#include "create/create_recovery_set.h"
#include "create/trial_recovery_set.h"
#include "platform/platform.h"
#include "repair/repair_recovery_set.h"
#include "verify/list_recovery_set.h"
#include "verify/verify_recovery_set.h"

namespace {

// Single keys and Ctrl-C as cancel while a command runs; the terminal is
// given back on every way out.
struct KeyInput {
  KeyInput() {
    platform::install_cancel_handler();
    platform::key_input_begin();
  }
  ~KeyInput() { platform::key_input_end(); }
  KeyInput(const KeyInput&) = delete;
  KeyInput& operator=(const KeyInput&) = delete;
};

int run_command(CommandLine& line, const std::vector<std::u16string>& args, const run_context& run,
                create_plan& plan) {
  switch (line.command) {
    case u'c':
    case u't': {
      if (const run_status prepared = prepare_creation(plan, line, args);
          prepared != run_status::ok)
        return exit_code(prepared);
      KeyInput keys;
      if (line.command == u't') return exit_code(trial_recovery_set(plan, line.comment));
      return exit_code(create_recovery_set(plan, line.comment));
    }
    case u'v':
    case u'r': {
      KeyInput keys;
      if (line.command == u'v')
        return verify_recovery_set(run, line.comment, line.verification_level);
      return repair_recovery_set(run, line.comment, line.verification_level);
    }
    default: {
      KeyInput keys;
      return list_recovery_set(run, line.comment, line.list_hashes);
    }
  }
}

// The command line made into the run: the options, the recovery file, the
// base directory and, for verify and repair, the external files. The
// settings are printed once the folders are known.
run_status settle_run(const std::vector<std::u16string>& args, CommandLine& line, run_context& run,
                      create_plan& plan) {
  run_status status = parse_options(args, line, run, plan);
  if (status == run_status::ok)
    status = settle_recovery_name(run, line.command, args[line.recovery_arg]);
  if (status == run_status::ok) status = settle_base_directory(run, line, args);
  if (status != run_status::ok) return status;
  print_run_settings(run);
  if (line.command == u'v' || line.command == u'r')
    return collect_external_files(run, args, line.recovery_arg + 1);
  return run_status::ok;
}

// "trelka --version", "-h" and "--help" on Linux; Windows takes them for
// command letters it does not know. true when the run ends here with 0.
bool answered_question(const std::vector<std::u16string>& args) {
  if (!kShellCommandLine || args.empty()) return false;
  if (args[0] == u"--version") {
    print_version();
    return true;
  }
  if (args[0] != u"-h" && args[0] != u"--help") return false;
  print_banner();
  print_usage();
  return true;
}

}  // namespace

int trelka_main(int argc, char** argv) {
  hold_clock_if_asked();
  std::vector<std::u16string> args;
  const bool utf8 = platform::command_line(argc, argv, args);
  if (utf8 && answered_question(args)) return kExitSuccess;
  print_banner();
  if (!utf8) {
    print("command line is not valid UTF-8\n");
    return kExitError;
  }
  CommandLine line;
  line.command = args.empty() ? 0 : command_of(args[0]);
  // A word that names no command is a mistake on Linux, where "trelka check"
  // must not run anything; Windows shows the usage as for a question.
  if (kShellCommandLine && !args.empty() && line.command == 0) {
    print_usage();
    return kExitError;
  }
  if (args.size() < 2) {
    // A corrupt program says so to scripts too.
    const bool intact = run_self_test();
    print_usage();
    return intact ? kExitSuccess : kExitError;
  }
  if (line.command == 0) {
    print_usage();
    return kExitSuccess;
  }

  set_console_code_page(platform::console_output_code_page());
  run_context run;
  create_plan plan;
  plan.run = &run;
  // Hashing and coding run a thread per processor. A 32-bit process stops
  // at 16: the threads' 4 MiB stacks and scratch would crowd the block
  // memory out of its 2 GiB of address space.
  constexpr int kMostThreads = sizeof(void*) == 4 ? 16 : 1024;
  run.machine.cpu_count = std::min(platform::processor_count(), kMostThreads);

  if (const run_status settled = settle_run(args, line, run, plan); settled != run_status::ok)
    return exit_code(settled);
  return run_command(line, args, run, plan);
}
