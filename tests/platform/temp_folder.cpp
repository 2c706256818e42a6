/*
 * Gives each test its own folder under the system temp directory, created in SetUp and deleted
 * with all its contents in TearDown. The file helpers build paths from the UTF-16 copy of the root
 * stored in SetUp, so SetUp must run before any of them. They open, read and write through the
 * platform File type rather than std::filesystem.
 */
#include "temp_folder.h"

#include <atomic>
#include <chrono>

void TempFolder::SetUp() {
  // Static and atomic, shared by every test in the process, so two folders made within one clock
  // tick still get different names.
  static std::atomic<int> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  root_ = std::filesystem::temp_directory_path() /
          ("trelka_platform_" + std::to_string(stamp) + "_" + std::to_string(counter++));
  std::filesystem::create_directories(root_);
  // Stored as UTF-16 text because path() joins plain strings with platform::kSeparator.
  root_text_ = root_.u16string();
}

void TempFolder::TearDown() {
  // Errors are ignored, so cleanup never fails a test; if the folder is already gone, the loop
  // simply has nothing to visit.
  std::error_code ignored;
  // Read-only files block removal on Windows.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root_, ignored)) {
    // The bit is added rather than set, so the entry's other permission bits stay as they were.
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(root_, ignored);
}

std::u16string TempFolder::path(std::u16string_view name) const {
  return root_text_ + platform::kSeparator + std::u16string(name);
}

void TempFolder::write_file(std::u16string_view name, std::string_view content) const {
  platform::File file;
  ASSERT_TRUE(file.open(path(name), platform::OpenMode::create_always));
  ASSERT_TRUE(file.write(content.data(), content.size()));
}

std::string TempFolder::read_file(std::u16string_view name) const {
  platform::File file;
  int64_t size = 0;
  // A file that cannot be opened or sized gives "<missing>" and a failed read gives
  // "<unreadable>", so tests compare strings instead of checking flags.
  if (!file.open(path(name), platform::OpenMode::read) || !file.size(size)) return "<missing>";
  std::string content(static_cast<size_t>(size), '\0');
  size_t got = 0;
  if (!file.read(content.data(), content.size(), got)) return "<unreadable>";
  // Shrinks the buffer to the bytes the read actually returned.
  content.resize(got);
  return content;
}

bool TempFolder::exists(std::u16string_view name) const {
  platform::FileInfo info;
  return platform::file_info(path(name), info);
}
