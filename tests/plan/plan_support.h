// Shared by the gathering, planning and trial tests: a temporary tree of
// input files, the console captured, and run settings set up as the entry
// point leaves them before gathering.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/name_list.h"
#include "common/settings.h"
#include "platform/platform.h"

namespace plan_test {

// Everything printed while it lives.
class Capture {
 public:
  Capture() {
    text().clear();
    set_console_sink([](std::string_view bytes) { text().append(bytes); });
  }
  ~Capture() { set_console_sink(nullptr); }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  static std::string& text() {
    static std::string printed;
    return printed;
  }
};

// A fresh folder, removed with its content; the run settings start afresh
// with it as the base directory and the recovery file x.pa3 inside it.
class Tree : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937_64 random(std::chrono::steady_clock::now().time_since_epoch().count());
    root_ = std::filesystem::temp_directory_path() / ("trelka-plan-" + std::to_string(random()));
    std::filesystem::create_directories(root_);
    reset_settings();
    settings.console_code_page = platform::kCodePageUtf8;
    settings.base_dir = root_.u16string() + platform::kSeparator;
    settings.base_len = static_cast<int32_t>(settings.base_dir.size());
    settings.recovery_path = settings.base_dir + u"x.pa3";
  }
  void TearDown() override {
    reset_settings();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  std::filesystem::path at(std::string_view relative) const { return root_ / relative; }
  std::u16string path(std::u16string_view relative) const {
    return settings.base_dir + std::u16string(relative);
  }
  // A file of size bytes (sparse: large sizes cost nothing), folders made as needed.
  void file(std::string_view relative, uint64_t size) const {
    std::filesystem::create_directories(at(relative).parent_path());
    std::ofstream(at(relative), std::ios::binary).flush();
    std::filesystem::resize_file(at(relative), size);
  }
  void text_file(std::string_view relative, std::string_view content) const {
    std::filesystem::create_directories(at(relative).parent_path());
    std::ofstream out(at(relative), std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  void folder(std::string_view relative) const { std::filesystem::create_directories(at(relative)); }

  // The name table in order, with '/' separators.
  static std::vector<std::u16string> names() {
    std::vector<std::u16string> out;
    const NameList& list = settings.names;
    for (int offset = 0; offset < list.length; offset = next_name(list, offset)) {
      std::u16string name(name_at(list, offset));
      for (char16_t& c : name)
        if (c == platform::kSeparator) c = u'/';
      out.push_back(name);
    }
    return out;
  }

  std::filesystem::path root_;
};

}  // namespace plan_test
