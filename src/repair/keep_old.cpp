#include "repair/keep_old.h"

#include "common/paths.h"
#include "common/settings.h"
#include "platform/platform.h"
#include "repair/recycle_path.h"

KeepOld keep_old_option(uint32_t option_bits) {
  if ((option_bits & kOptionRecycle) != 0) return KeepOld::recycle;
  if ((option_bits & kOptionBackup) != 0) return KeepOld::backup;
  return KeepOld::none;
}

void finish_backup(std::u16string_view backup, bool read_only, KeepOld keep) {
  if (read_only) platform::set_read_only(backup, true);
  if (keep == KeepOld::recycle) recycle_path(display_path(backup));
}
