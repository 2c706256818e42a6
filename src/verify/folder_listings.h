// The folders that similar names are looked for in, each listed once per
// run with its entries sorted by name, so that a name pattern with a fixed
// beginning finds its entries without a walk over the whole folder.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

class folder_listings {
 public:
  // The entries of folder (a path ending in a separator) that match pattern
  // as list_directory matches them, in the order the system listed them;
  // none when the folder cannot be listed.
  std::vector<platform::DirEntry> matching(const std::u16string& folder,
                                           std::u16string_view pattern);

 private:
  struct listing {
    std::vector<platform::DirEntry> entries;   // as listed
    std::vector<uint32_t> by_name;             // entries ordered ignoring ASCII case
  };
  const listing& listed(const std::u16string& folder);

  std::map<std::u16string, listing> folders_;
};
