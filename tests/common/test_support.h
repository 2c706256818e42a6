// Helpers for tests of the common services and of the entry point: the
// console output captured, keys from a script, and a temporary folder.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

#include "common/console.h"
#include "common/keys.h"
#include "common/progress.h"

// While it lives, the clock that paces progress is held still (no report
// after the first one of a pace is ever due) or moves a second on at every
// reading (every report is due), so no output depends on the machine's speed.
class PaceClock {
 public:
  enum Kind { still, every_reading };
  explicit PaceClock(Kind kind)
      : before_(set_progress_clock(kind == still ? still_clock : moving_clock)) {}
  ~PaceClock() { set_progress_clock(before_); }
  PaceClock(const PaceClock&) = delete;
  PaceClock& operator=(const PaceClock&) = delete;

 private:
  static uint32_t still_clock() { return 0; }
  static uint32_t moving_clock() {
    static std::atomic<uint32_t> now{0};
    return now += 1024;
  }
  progress_clock before_;
};

// Everything printed while it lives is collected in text(); progress is
// paced by a still clock meanwhile. A progress line left open before it is
// closed first, outside the capture.
class ConsoleCapture {
 public:
  ConsoleCapture() {
    progress_end();
    buffer().clear();
    set_console_sink([](std::string_view bytes) { buffer().append(bytes); });
  }
  ~ConsoleCapture() { set_console_sink(nullptr); }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;
  const std::string& text() const { return buffer(); }
  // Returns what was printed so far and starts afresh.
  std::string take() {
    std::string out;
    out.swap(buffer());
    return out;
  }

 private:
  static std::string& buffer() {
    static std::string text;
    return text;
  }
  PaceClock clock_{PaceClock::still};
};

// The keys the progress code reads, pressed in the given order.
class ScriptedKeys {
 public:
  explicit ScriptedKeys(std::string_view keys) {
    queue().assign(keys.begin(), keys.end());
    static constexpr KeySource source{[] { return !queue().empty(); },
                                      [] {
                                        int key = queue().front();
                                        queue().pop_front();
                                        return key;
                                      }};
    set_key_source(&source);
  }
  ~ScriptedKeys() { set_key_source(nullptr); }
  ScriptedKeys(const ScriptedKeys&) = delete;
  ScriptedKeys& operator=(const ScriptedKeys&) = delete;
  size_t left() const { return queue().size(); }

 private:
  static std::deque<int>& queue() {
    static std::deque<int> keys;
    return keys;
  }
};

// A fresh folder under the system's temporary folder, removed with its content.
class TempDir {
 public:
  TempDir() {
    std::mt19937_64 random(std::chrono::steady_clock::now().time_since_epoch().count());
    path_ = std::filesystem::temp_directory_path() / ("trelka-test-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // The folder, or a name inside it, as the program's text.
  std::u16string operator/(std::u16string_view name) const { return (path_ / name).u16string(); }
  std::u16string u16() const { return path_.u16string(); }

 private:
  std::filesystem::path path_;
};
