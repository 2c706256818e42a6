/*
 * Works out the set's format by looking first for trelka's Main packet and, only when none is
 * found, scanning the recovery file for PAR2 packets while showing progress.
 */
#include "verify/set_format.h"

#include "common/progress.h"
#include "common/run_context.h"
#include "common/test_hook.h"
#include "platform/platform.h"
#include "set/main_packet.h"
#include "set/recovery_set.h"

namespace {

// The PAR2 packets of one file, with progress; a cancel ends the scan as a
// failed read would.
run_status read_par2_packets(std::u16string_view path, par2_collection& par2) {
  platform::File file;
  int64_t size = 0;
  // A file that cannot be opened or sized gives ok with no packets, so the format stays none.
  if (!file.open(path, platform::OpenMode::read) || !file.size(size)) return run_status::ok;
  progress_pace pace;
  run_status status = run_status::ok;
  // Each read call updates the progress by offset. Once the status leaves ok (a cancel), every
  // later read returns 0, just as a failed read does.
  const par2_read_fn read = [&](uint64_t offset, uint8_t* out, size_t count) {
    reach_step("scanning");
    if (status == run_status::ok) status = pace.update(percent_done(int64_t(offset), size));
    size_t got = 0;
    if (status != run_status::ok || !file.seek(int64_t(offset)) || !file.read(out, count, got))
      return size_t(0);
    return got;
  };
  par2_scan_counts counts;
  par2_scan(uint64_t(size), read,
            [&par2](const par2_packet_view& packet) { par2_add_packet(par2, 0, packet); }, counts);
  // After a cancel, the progress line is left as it is.
  if (status != run_status::cancelled) progress_end();
  return status;
}

}  // namespace

run_status tell_set_format(recovery_set& set, uint8_t* buffer, int flags, set_format& format,
                           par2_collection& par2) {
  format = set_format::none;
  bool found = false;
  if (const run_status read = read_main_packet(set, buffer, flags, found); read != run_status::ok)
    return read;
  if (found) {
    format = set_format::trelka;
    return run_status::ok;
  }
  if (read_par2_packets(set.run->recovery_path, par2) == run_status::cancelled)
    return run_status::cancelled;
  if (!par2.sets.empty()) format = set_format::par2;
  return run_status::ok;
}
