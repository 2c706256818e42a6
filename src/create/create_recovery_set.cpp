#include "create/create_recovery_set.h"

#include "common/console.h"

// Stands in until the create command is built.
int create_recovery_set(std::u16string& /*comment*/,
                        int /*repetition_limit*/, int /*layout*/, int /*flags*/) {
  print("create is not implemented yet\n");
  return 1;
}
