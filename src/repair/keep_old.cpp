/*
 * The backup gets back its read-only attribute first; a recycle request follows, and its result is
 * ignored.
 */
#include "repair/keep_old.h"

#include "common/paths.h"
#include "platform/platform.h"
#include "repair/recycle_path.h"

void finish_backup(std::u16string_view backup, bool read_only, KeepOld keep) {
  if (read_only) platform::set_read_only(backup, true);
  if (keep == KeepOld::recycle) recycle_path(display_path(backup));
}
