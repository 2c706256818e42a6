#include "verify/list_recovery_set.h"

#include "common/console.h"

// Stands in until the list command is built.
int list_recovery_set(std::u16string& /*comment*/, bool /*show_hashes*/) {
  print("list is not implemented yet\n");
  return 1;
}
