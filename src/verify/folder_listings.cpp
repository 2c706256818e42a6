/*
 * Lists each folder once and keeps an index of its entries sorted by name ignoring case. A
 * wildcard pattern is then matched only against the run of names that share its text before the
 * first wildcard. Matches come back in the order the system listed them.
 */
#include "verify/folder_listings.h"

#include <algorithm>

#include "common/paths.h"

namespace {

bool begins_with(std::u16string_view name, std::u16string_view prefix) {
  return name.size() >= prefix.size() &&
         compare_ignore_case(name.substr(0, prefix.size()), prefix) == 0;
}

}  // namespace

// A folder that cannot be listed is cached with no entries, so later calls return none without
// listing it again. The returned reference stays valid because map nodes do not move when other
// folders are added.
const folder_listings::listing& folder_listings::listed(const std::u16string& folder) {
  const auto known = folders_.find(folder);
  if (known != folders_.end()) return known->second;
  listing& made = folders_[folder];
  if (!platform::list_directory(folder, u"*", made.entries)) made.entries.clear();
  for (uint32_t at = 0; at < made.entries.size(); ++at) made.by_name.push_back(at);
  std::sort(made.by_name.begin(), made.by_name.end(), [&](uint32_t a, uint32_t b) {
    return compare_ignore_case(made.entries[a].name, made.entries[b].name) < 0;
  });
  return made;
}

std::vector<platform::DirEntry> folder_listings::matching(const std::u16string& folder,
                                                          std::u16string_view pattern) {
  const listing& listed_folder = listed(folder);
  const std::vector<platform::DirEntry>& entries = listed_folder.entries;
  // Every match begins with the pattern's text before its first wildcard.
  const std::u16string_view fixed = pattern.substr(0, pattern.find_first_of(u"*?"));
  // For "ab*.txt" the run starts at the first name not less than "ab" and ends at the first name
  // not beginning with it. A pattern that starts with a wildcard has an empty fixed part and walks
  // the whole folder.
  auto at = std::lower_bound(listed_folder.by_name.begin(), listed_folder.by_name.end(), fixed,
                             [&](uint32_t entry, std::u16string_view wanted) {
                               return compare_ignore_case(entries[entry].name, wanted) < 0;
                             });
  std::vector<uint32_t> matches;
  for (; at != listed_folder.by_name.end() && begins_with(entries[*at].name, fixed); ++at)
    if (platform::wildcard_match(pattern, entries[*at].name)) matches.push_back(*at);
  // Sorting the entry numbers puts the matches back in listing order.
  std::sort(matches.begin(), matches.end());
  std::vector<platform::DirEntry> out;
  for (const uint32_t match : matches) out.push_back(entries[match]);
  return out;
}
