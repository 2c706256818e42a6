/*
 * Opens the file read-only, rejects it unless its size equals the size the set records for input
 * f, then hands it to verify_file, under that input's path, for the full check.
 */
#include "repair/check_rebuilt_file.h"

#include "platform/platform.h"
#include "set/recovery_set.h"
#include "set/set_paths.h"
#include "verify/verify_file.h"

int check_rebuilt_file(recovery_set& set, int32_t f, const std::u16string& path) {
  platform::File opened;
  int64_t size = 0;
  if (!opened.open(path, platform::OpenMode::read) || !opened.size(size)) return kFileReadFailed;
  // Bytes past the recorded size would be installed unchecked.
  if (size != set.files[size_t(f)].size) return kFileCheckFailed;
  return verify_file(f, nullptr, input_path(set, f), opened, set);
}
