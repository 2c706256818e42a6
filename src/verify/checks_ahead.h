// Full checks of several files at once: the hashing threads check the
// files ahead while the main thread takes each result in file order, shows
// the progress of the file it waits for and does what follows from it, so
// that what it prints does not depend on which check ended first.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "common/run_status.h"
#include "platform/platform.h"

struct recovery_set;

// The check was not made (or read failed): the main thread checks itself.
inline constexpr int kNotChecked = -1;

struct ahead_check {
  int32_t file = -1;        // the input file the bytes are checked against; -1: no check
  std::u16string path;      // the file read
  std::u16string title;     // the name on the progress line
  bool counting = false;    // as verify_file with count
  bool exact_size = false;  // the file must be as long as described, else at least as long
  // The file's writing to the disk is started as its check starts, so that
  // its installation finds little left to write.
  bool start_writeback = false;
  // What the check found: kFileIntact, kFileCheckFailed or kNotChecked;
  // leading as verify_file's count; id of the file as it was read.
  int result = kNotChecked;
  int32_t leading = 0;
  platform::FileIdentity id;
  std::atomic<int64_t> done{0};
  // Run on the checking thread when the check found the bytes wrong, with
  // the file still open and stop() as the checks' own: the search of a
  // damaged input file, made ahead of its turn too. It may change that
  // file's slice entries, nothing else of the set.
  std::function<void(ahead_check&, platform::File&, const std::function<run_status()>& stop)>
      after_failure;
};

// Runs the checks on up to the run's cpu_count threads and finished(i) on
// the calling thread for each entry in order once its check has ended. The
// checks read the set's descriptions only (and after_failure what it says);
// finished may change the rest.
// Cancelled when the user cancelled; else the first result of finished
// other than ok, or an error after the message when no thread can be started.
run_status check_ahead(const recovery_set& set, std::span<ahead_check> checks,
                       const std::function<run_status(size_t)>& finished);
