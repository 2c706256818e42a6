/*
 * Reads TRELKA_TEST_HOOK once, on the first reach_step, into a function-local static hook. Each
 * later reach_step for the configured step counts one arrival atomically and fires the platform
 * action exactly when the count equals the configured arrival. hold_clock_if_asked installs a
 * progress clock that always returns 0.
 */
#include "common/test_hook.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include "common/progress.h"
#include "platform/platform.h"

namespace {

struct hook {
  std::string step;
  // The default 1 is the step's first arrival.
  long arrival = 1;
  platform::test_action action = platform::test_action::none;
  std::atomic<long> arrivals{0};
};

platform::test_action action_named(std::string_view name) {
  using platform::test_action;
  if (name == "INT") return test_action::interrupt;
  if (name == "TERM") return test_action::terminate;
  if (name == "KILL") return test_action::kill;
  if (name == "STOP") return test_action::stop;
  return test_action::none;
}

// Reads the hook from the environment; action none when there is none or
// it is malformed.
bool parse(hook& out) {
  const char* text = std::getenv("TRELKA_TEST_HOOK");
  const std::string_view value = text != nullptr ? text : "";
  // The last colon is used, so a step name may itself contain colons.
  const size_t colon = value.rfind(':');
  if (colon == std::string_view::npos) return false;
  std::string_view step = value.substr(0, colon);
  if (const size_t hash = step.find('#'); hash != std::string_view::npos) {
    // Text after '#' that is not a number parses as 0, which no arrival count reaches, so such a
    // hook never fires.
    out.arrival = std::strtol(std::string(step.substr(hash + 1)).c_str(), nullptr, 10);
    step = step.substr(0, hash);
  }
  out.step = step;
  out.action = action_named(value.substr(colon + 1));
  return true;
}

hook& configured() {
  static hook the_hook;
  // The static initialisation runs parse exactly once, even with several threads; a missing
  // variable leaves the action none.
  static const bool parsed = parse(the_hook);
  (void)parsed;
  return the_hook;
}

}  // namespace

void reach_step(std::string_view step) {
  hook& wanted = configured();
  if (wanted.action == platform::test_action::none || step != wanted.step) return;
  // fetch_add returns the earlier count, so +1 numbers this arrival and only one racing thread can
  // match.
  if (wanted.arrivals.fetch_add(1) + 1 == wanted.arrival) platform::bring_about(wanted.action);
}

void hold_clock_if_asked() {
  const char* clock = std::getenv("TRELKA_TEST_CLOCK");
  // With the tick always 0, a pace built with due_at_once holds last_ 0xFFFFFFFF and is due once;
  // after that it is due only on a cancel.
  if (clock != nullptr && std::string_view(clock) == "still") set_progress_clock([] { return uint32_t{0}; });
}
