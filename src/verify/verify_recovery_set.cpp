#include "verify/verify_recovery_set.h"

#include "common/console.h"

// Stands in until the verify command is built.
int verify_recovery_set(std::u16string& /*comment*/, int /*level*/) {
  print("verify is not implemented yet\n");
  return 1;
}
