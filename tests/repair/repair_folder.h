// A temporary folder for the tests of the operations that change input
// files, with paths in the full form the program passes them.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/paths.h"
#include "common/run_context.h"
#include "platform/platform.h"
#include "platform/temp_folder.h"

class RepairFolder : public TempFolder {
 protected:
  // The full path of name ('/' between its parts) inside the folder.
  std::u16string at(std::u16string_view name) const {
    std::u16string relative(name);
    if (platform::kWindows) to_backslashes(relative);
    std::u16string full;
    EXPECT_GT(full_path(full, kPathLimit, path(relative)), 0);
    return full;
  }
  // Something is there, a link to nothing included.
  bool present(std::u16string_view name) const {
    platform::FileInfo info;
    return platform::entry_info(at(name), info);
  }
  bool read_only(std::u16string_view name) const {
    platform::FileInfo info;
    return platform::entry_info(at(name), info) && info.read_only;
  }
  bool is_folder(std::u16string_view name) const {
    platform::FileInfo info;
    return platform::entry_info(at(name), info) && info.is_directory;
  }
  // The names in the folder (the whole test folder when empty).
  std::set<std::u16string> names(std::u16string_view folder = u"") const {
    std::vector<platform::DirEntry> entries;
    EXPECT_TRUE(platform::list_directory(folder.empty() ? root_text_ : at(folder), u"*", entries));
    std::set<std::u16string> out;
    for (const platform::DirEntry& entry : entries) out.insert(entry.name);
    return out;
  }
};
