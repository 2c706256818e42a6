/*
 * Clears a read-only destination, swaps source in through platform::replace_file with a test hook
 * at the replacing step, puts the attribute back on either outcome, then finishes any backup.
 */
#include "repair/replace_entry.h"

#include "common/test_hook.h"
#include "platform/platform.h"

bool replace_entry(std::u16string_view destination, std::u16string_view source,
                   std::u16string_view backup, bool read_only, KeepOld keep) {
  if (read_only && !platform::set_read_only(destination, false)) return false;
  if (!platform::replace_file(destination, source, backup, [] { reach_step("replacing"); })) {
    // The attribute goes back on failure too, so the destination stays as it was.
    if (read_only) platform::set_read_only(destination, true);
    return false;
  }
  if (read_only) platform::set_read_only(destination, true);
  if (!backup.empty()) finish_backup(backup, read_only, keep);
  return true;
}
