#include "create/trial_recovery_set.h"

#include "common/console.h"

// Stands in until the trial command is built.
int trial_recovery_set(std::u16string& /*comment*/,
                       int /*repetition_limit*/, int /*layout*/, int /*flags*/) {
  print("trial is not implemented yet\n");
  return 1;
}
