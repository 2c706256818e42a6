/*
 * Draws one console progress line that is rewritten in place with '\r', and polls the key source
 * between updates so the user can pause (p), resume (r) or cancel (c). last_percent is the state
 * the functions share: -1 means no line is open, progress_start opens the line, progress_update
 * rewrites it only when the percentage changes, and progress_end closes it with a newline.
 * progress_pace limits reports to one per tick second, where a tick second is the tick count
 * shifted right by 10 (1024 ms), taken from a clock that can be replaced.
 */
#include "common/progress.h"

#include <chrono>
#include <string>
#include <thread>

#include "common/console.h"
#include "common/keys.h"
#include "common/text.h"
#include "platform/platform.h"

namespace {

constexpr int kNoKey = 0;
constexpr int kNameColumns = 70;

int last_percent = -1;   // -1 while no progress line is open

int clamp_percent(int percent) { return percent < 0 ? 0 : percent > 100 ? 100 : percent; }

// Matches either case: for 'c', lower - 'a' + 'A' is 'C'.
bool is_key(int key, char lower) { return key == lower || key == lower - 'a' + 'A'; }

int poll_key() {
  const KeySource& keys = key_source();
  // Returns kNoKey when nothing is waiting, so a caller polling during work never blocks.
  return keys.waiting() ? keys.read() : kNoKey;
}

// Waits while paused; true when the user resumes, false when he cancels.
// Other keys are ignored; the end of the input resumes, since nobody is
// left to press r.
bool resumed_from_pause() {
  const KeySource& keys = key_source();
  for (;;) {
    while (!keys.waiting()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int key = keys.read();
    if (is_key(key, 'r') || key < 0) return true;
    if (is_key(key, 'c')) return false;
  }
}

// The pause of a progress line: on resume the percentage is shown again.
run_status pause_progress(int percent) {
  console_flush();
  if (!resumed_from_pause()) {
    print("\ncancel\n");
    return run_status::cancelled;
  }
  // Only the screen is refreshed after a resume; last_percent is left as it was.
  print("%3d%% \r", clamp_percent(percent));
  console_flush();
  return run_status::ok;
}

}  // namespace

void progress_start(int percent, std::string_view title) {
  last_percent = clamp_percent(percent);
  // %.*s with an explicit length, because a string_view need not be null-terminated.
  print("%3d%% : %.*s\r", last_percent, static_cast<int>(title.size()), title.data());
  console_flush();
}

run_status progress_update(int percent) {
  int key = poll_key();
  if (is_key(key, 'c')) {
    print("\ncancel\n");
    return run_status::cancelled;
  }
  if (is_key(key, 'p')) {
    print("pause\r");
    return pause_progress(percent);
  }
  if (percent == last_percent) return run_status::ok;
  last_percent = clamp_percent(percent);
  print("%3d%%\r", last_percent);
  console_flush();
  return run_status::ok;
}

run_status progress_file(int percent, std::u16string_view path) {
  std::u16string name;
  short_name(path, kNameColumns, name);
  std::string shown;
  to_console(name, shown, console_code_page());
  shown = "\"" + shown + "\"";
  int key = poll_key();
  if (is_key(key, 'c')) {
    print("cancel\n");
    return run_status::cancelled;
  }
  if (is_key(key, 'p')) {
    print("pause: %s\r", shown.c_str());
    return pause_progress(percent);
  }
  // Reopens the line through progress_start with the quoted name as title, which also sets
  // last_percent.
  progress_start(percent, shown);
  return run_status::ok;
}

void progress_end() {
  if (last_percent < 0) return;
  // A line that already shows 100 only needs the newline; otherwise "100%" is written over the
  // start of the line before it ends.
  print(last_percent == 100 ? "\n" : "100%%\n");
  console_flush();
  last_percent = -1;
}

bool progress_line_open() { return last_percent >= 0; }

run_status check_keys() {
  int key = poll_key();
  if (is_key(key, 'c')) {
    print("cancel\n");
    return run_status::cancelled;
  }
  if (is_key(key, 'p')) {
    print("pause\r");
    console_flush();
    // Same pause as pause_progress, but no percentage is reprinted because no line is open.
    if (!resumed_from_pause()) {
      print("cancel\n");
      return run_status::cancelled;
    }
  }
  return run_status::ok;
}

void short_name(std::u16string_view path, int width, std::u16string& out) {
  size_t start = 0;
  // The last character is never taken as the cut point, so a trailing separator stays with the
  // name: "a/b/" gives "b/".
  for (size_t i = 0; i + 1 < path.size(); ++i)
    if (path[i] == u'\\' || path[i] == u'/') start = i + 1;
  std::u16string_view name = path.substr(start);
  auto columns = [](char16_t c) { return c < 128 ? 1 : 2; };
  int total = 0;
  for (char16_t c : name) total += columns(c);
  if (total <= width) {
    out.assign(name);
    return;
  }
  out.clear();
  int left = width;
  for (size_t i = 0; i < name.size(); ++i) {
    char16_t c = name[i];
    bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size();
    // A surrogate pair is kept whole, so the cut name stays printable.
    int needed = c < 128 ? 4 : pair ? 7 : 5;
    if (left < needed) break;
    out += c;
    left -= columns(c);
    if (pair) {
      out += name[++i];
      left -= 2;
    }
  }
  out += u"...";
}

namespace {
// Replaceable through set_progress_clock; tick_seconds counts in units of 1024 ms.
progress_clock clock_now = platform::tick_count;
uint32_t tick_seconds() { return clock_now() >> 10; }
}  // namespace

progress_clock set_progress_clock(progress_clock clock) {
  const progress_clock before = clock_now;
  // Returns the replaced clock so that a caller can put it back.
  clock_now = clock != nullptr ? clock : platform::tick_count;
  return before;
}

// Starting one tick second back makes the first due() see a new second; the unsigned subtraction
// also works when the tick second is 0.
progress_pace::progress_pace(bool due_at_once) : last_(tick_seconds() - (due_at_once ? 1 : 0)) {}

bool progress_pace::due() {
  // A cancel is seen at once, not at the next second.
  if (platform::cancel_requested()) return true;
  const uint32_t now = tick_seconds();
  // Within the same tick second nothing is due; the first call in a new second records it and
  // reports due.
  if (now == last_) return false;
  last_ = now;
  return true;
}
