// A test whose sample tree is protected by a recovery set, x.pa3 with 20%
// recovery data, made by the program under test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "e2e/run_trelka.h"
#include "windows/sample_tree.h"
#include "windows/set_files.h"

class ProtectedTree : public ::testing::Test {
 protected:
  void SetUp() override {
    sample_tree::write(data_);
    std::vector<std::u16string> args{u"c", u"/rr20", u"x.pa3"};
    for (const std::u16string& input : sample_tree::inputs()) args.push_back(input);
    const RunResult created = run_trelka(data_, args);
    ASSERT_EQ(created.exit_code, 0) << created.output;
    set_ = set_files(data_);
  }
  void TearDown() override { sample_tree::remove_tree(root_.path()); }

  TempDir root_;
  const std::filesystem::path data_ = root_.path() / "data";
  SetFiles set_;   // the files of the set as they were made
};
