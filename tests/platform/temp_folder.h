// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/platform.h"

class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The folder joined with a name, as the program passes paths.
  std::u16string path(std::u16string_view name) const;
  // Writes a whole file through the platform layer.
  void write_file(std::u16string_view name, std::string_view content) const;
  // Reads a whole file through the platform layer; "<missing>" when it cannot be opened.
  std::string read_file(std::u16string_view name) const;
  bool exists(std::u16string_view name) const;

  std::filesystem::path root_;
  std::u16string root_text_;
};
