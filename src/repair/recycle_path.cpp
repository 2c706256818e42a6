/*
 * A failed trash call maps to 1 when the error is an abort, else to the error code.
 */
#include "repair/recycle_path.h"

#include "platform/platform.h"

int recycle_path(std::u16string_view path) {
  if (platform::send_to_trash(path)) return 0;
  const int error = platform::last_error();
  return platform::error_kind(error) == platform::ErrorKind::aborted ? 1 : error;
}
