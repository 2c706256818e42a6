// Helpers for tests of the common services and of the entry point: the
// console output captured, keys from a script, and a temporary folder.
#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

#include "common/console.h"
#include "common/keys.h"

// Everything printed while it lives is collected in text().
class ConsoleCapture {
 public:
  ConsoleCapture() {
    buffer().clear();
    set_console_sink([](std::string_view bytes) { buffer().append(bytes); });
  }
  ~ConsoleCapture() { set_console_sink(nullptr); }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;
  const std::string& text() const { return buffer(); }
  // The text without progress lines ("%3d%%...\r" and what closes one:
  // "\n" after 100%, else "100%\n"), which appear or not depending on how
  // long the work took.
  std::string text_without_progress() const {
    std::string out;
    const std::string& all = buffer();
    size_t start = 0;
    bool after_progress = false;
    while (start < all.size()) {
      size_t end = all.find_first_of("\r\n", start);
      end = end == std::string::npos ? all.size() : end + 1;
      const std::string_view piece(all.data() + start, end - start);
      const bool progress = (piece.back() == '\r' && piece.size() >= 4 && piece[3] == '%') ||
                            (after_progress && (piece == "\n" || piece == "100%\n"));
      if (!progress) out.append(piece);
      after_progress = progress && piece.back() == '\r';
      start = end;
    }
    return out;
  }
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
