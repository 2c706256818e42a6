#include "repair/repair_recovery_set.h"

#include "common/console.h"

// Stands in until the repair command is built.
int repair_recovery_set(std::u16string& /*comment*/, int /*level*/) {
  print("repair is not implemented yet\n");
  return 1;
}
