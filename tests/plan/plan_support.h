// Shared by the gathering and planning tests: a temporary tree of input
// files, and a run and a plan as the entry point leaves them before
// gathering.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/name_list.h"
#include "common/run_context.h"
#include "common/test_support.h"
#include "create/create_plan.h"
#include "platform/platform.h"

namespace plan_test {

// A fresh folder, removed with its content, and the current folder while a
// test runs; the run has it as the base directory and the recovery file
// x.pa3 inside it.
class Tree : public ::testing::Test {
 protected:
  void SetUp() override {
    set_console_code_page(platform::kCodePageUtf8);
    run = run_context();
    plan = create_plan();
    plan.run = &run;
    run.base_dir = root_.u16string() + platform::kSeparator;
    run.recovery_path = run.base_dir + u"x.pa3";
    std::filesystem::current_path(root_);
  }
  // Out of the tree before it goes.
  void TearDown() override { std::filesystem::current_path(start_folder_); }

  std::filesystem::path at(std::string_view relative) const { return root_ / relative; }
  std::u16string path(std::u16string_view relative) const {
    return run.base_dir + std::u16string(relative);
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
  std::vector<std::u16string> names() const {
    std::vector<std::u16string> out;
    const NameList& list = plan.names;
    for (int offset = 0; offset < list.length; offset = next_name(list, offset)) {
      std::u16string name(name_at(list, offset));
      for (char16_t& c : name)
        if (c == platform::kSeparator) c = u'/';
      out.push_back(name);
    }
    return out;
  }

  run_context run;
  create_plan plan;
  TempDir folder_;
  const std::filesystem::path root_ = folder_.path();
  // Tests run in the tree, where Linux takes relative names from.
  const std::filesystem::path start_folder_ = std::filesystem::current_path();
};

}  // namespace plan_test
