// The progress line of long operations ("%3d%%\r", rewritten in place) and
// the keys that pause (p), resume (r) and cancel (c) them. Only the main
// thread calls these. Callers show progress at most once per 1024 ms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/run_status.h"

// Opens or rewrites the progress line: "%3d%% : title\r". The title is in
// the console code page.
void progress_start(int percent, std::string_view title);
// Handles the keys, then rewrites the percentage when it changed. ok, or
// cancelled.
run_status progress_update(int percent);
// A progress line titled with the file name of path; ok, or cancelled.
run_status progress_file(int percent, std::u16string_view path);
// Closes an open progress line.
void progress_end();
// Whether a progress line is open (shown and not yet closed).
bool progress_line_open();
// The keys without a progress line; ok, or cancelled.
run_status check_keys();
// The last component of path, cut with "..." to fit width columns (a
// character from U+0080 on takes two).
void short_name(std::u16string_view path, int width, std::u16string& out);

// done * 100 / whole without overflow, for progress reports.
inline int percent_done(int64_t done, int64_t whole) {
  return whole > 0 ? static_cast<int>(double(done) * 100.0 / double(whole)) : 100;
}

// Paces progress reports to about one a second: a report is due whenever
// the millisecond tick count divided by 1024 has changed since the last one,
// and at once when a cancel signal came.
// The milliseconds that pace progress; tests install a clock of their own
// so that no report depends on the machine's speed. nullptr restores the
// system's. Returns the clock it replaces.
using progress_clock = uint32_t (*)();
progress_clock set_progress_clock(progress_clock clock);

class progress_pace {
 public:
  // due_at_once: the first call is due, so the keys are looked at at once.
  explicit progress_pace(bool due_at_once = false);
  bool due();
  // When due, progress_update(percent); ok, or cancelled.
  run_status update(int percent) { return due() ? progress_update(percent) : run_status::ok; }

 private:
  uint32_t last_;
};
