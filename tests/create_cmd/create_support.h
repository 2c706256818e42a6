// Shared by the create tests: a run and a plan over a temporary folder of
// input files, with the console captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/name_list.h"
#include "common/run_context.h"
#include "common/test_support.h"
#include "create/create_plan.h"
#include "create/input_files.h"
#include "platform/platform.h"
#include "set/file_entry.h"

namespace create_test {

inline std::string random_bytes(size_t size, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A folder of input files named in the plan's name table, with the run's
// base directory and recovery file in it.
class InputFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    set_console_code_page(platform::kCodePageUtf8);
    run = run_context();
    plan = create_plan();
    plan.run = &run;
    run.machine.cpu_count = 2;
    run.base_dir = dir_.u16() + platform::kSeparator;
    run.recovery_path = run.base_dir + u"x.pa3";
  }

  // Adds a file to the folder and the name table; returns its record.
  file_entry add(std::string_view name, std::string_view content) {
    write_file(dir_.path() / name, content);
    const int offset = plan.names.length;
    EXPECT_EQ(add_file_path(plan.names, std::u16string(name.begin(), name.end())), 0);
    ++plan.file_count;
    plan.total_size += static_cast<int64_t>(content.size());
    file_entry info;
    info.size = static_cast<int64_t>(content.size());
    info.name = offset;
    return info;
  }

  TempDir dir_;
  run_context run;
  create_plan plan;
  ConsoleCapture console_;
};

}  // namespace create_test
