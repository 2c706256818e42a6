/*
 * Finds the recovery files of a folder by removing the sample tree from what it holds, compares
 * them with an earlier set, and trims trelka's output to what follows its settings.
 */
#include "windows/set_files.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "e2e/run_trelka.h"
#include "windows/sample_tree.h"

SetFiles set_files(const std::filesystem::path& dir) {
  SetFiles set = sample_tree::files_under(dir);
  // Only names from files() are removed, so ".1" backups and any stray file count as set files.
  for (const auto& [name, bytes] : sample_tree::files()) set.erase(name);
  return set;
}

void expect_same_set(const SetFiles& actual, const SetFiles& expected) {
  std::vector<std::string> names, expected_names;
  for (const auto& [name, bytes] : actual) names.push_back(utf8(name));
  for (const auto& [name, bytes] : expected) expected_names.push_back(utf8(name));
  // Stops on differing names, before at() could throw for a missing one.
  ASSERT_EQ(names, expected_names);
  for (const auto& [name, bytes] : actual)
    EXPECT_TRUE(bytes == expected.at(name)) << utf8(name) << " differs";
}

void expect_tree_repaired(const std::filesystem::path& dir, const SetFiles& set) {
  const std::map<std::u16string, std::string> now = sample_tree::files_under(dir);
  for (const auto& [name, bytes] : sample_tree::files()) {
    const auto found = now.find(name);
    EXPECT_TRUE(found != now.end() && found->second == bytes) << utf8(name) << " missing or different";
  }
  expect_same_set(set_files(dir), set);
}

std::string after_settings(const std::string& output) {
  const size_t memory = output.find("\nMemory usage  : ");
  // Without the memory line, or a blank line after it, the whole output is returned; substr skips
  // the blank line.
  const size_t end = memory == std::string::npos ? memory : output.find("\n\n", memory);
  return end == std::string::npos ? output : output.substr(end + 2);
}
