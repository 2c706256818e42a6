/*
 * Walks the base directory once, at construction, keeping every folder and each file that may be a
 * copy of an input file, then builds two index lists over them, files by size and all entries by
 * last component. Both sorts are stable, so ties keep walk order, and lookups binary-search them
 * and return pointers into entries_, which is not changed after construction.
 */
#include "verify/tree_listing.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

#include "common/name_index.h"
#include "common/paths.h"
#include "common/run_context.h"
#include "platform/platform.h"
#include "set/recovery_set.h"
#include "verify/input_names.h"

namespace {

// One character is kept back for the terminator.
constexpr size_t kPathRoom = size_t(kPathLimit) - 1;   // characters, without the terminator

using file_filter = std::function<bool(const std::u16string& name, int64_t size)>;

// Appends the folder's entries (relative to the base directory) that are no
// links, its folders and the files keep takes, then its subfolders'.
void list_folder(const std::u16string& base_dir, const std::u16string& relative,
                 const file_filter& keep, std::vector<tree_listing::entry>& entries) {
  std::vector<platform::DirEntry> listed;
  // A folder that cannot be listed is left out without a message.
  if (!platform::list_directory(base_dir + relative, u"*", listed)) return;
  std::vector<std::u16string> folders;
  for (const platform::DirEntry& found : listed) {
    // Links are neither kept nor entered.
    if (found.is_link) continue;
    std::u16string name = relative + found.name;
    if (found.is_directory) name += platform::kSeparator;
    // A path that would not fit is dropped; for a folder this also skips its whole subtree.
    if (base_dir.size() + name.size() >= kPathRoom) continue;
    // Folders are kept whatever keep says; only files go through the filter.
    if (found.is_directory) {
      folders.push_back(name);
    } else if (!keep(name, found.size)) {
      continue;
    }
    // The last component begins where the folder's relative path ends: relative "a/" and name
    // "a/b.txt" give leaf 2.
    entries.push_back({std::move(name), relative.size(), found.size, found.is_directory});
  }
  // Subfolders are walked only after all of this folder's entries, giving the depth-first order
  // the lookups promise.
  for (const std::u16string& folder : folders) list_folder(base_dir, folder, keep, entries);
}

}  // namespace

tree_listing::tree_listing(const recovery_set& set, const NameIndex& input_names,
                           const NameIndex& recovery_files) {
  std::unordered_set<int64_t> sizes;
  for (const file_entry& file : set.files.span()) sizes.insert(file.size);
  const file_filter may_be_copy = [&](const std::u16string& name, int64_t size) {
    // Names are relative, so the base directory is put in front before the recovery paths are
    // looked up.
    return sizes.contains(size) && !is_input_name(input_names, name, kTakenByWorkFile) &&
           !recovery_files.contains(set.run->base_dir + name);
  };
  list_folder(set.run->base_dir, u"", may_be_copy, entries_);
  for (uint32_t at = 0; at < entries_.size(); ++at) {
    by_leaf_.push_back(at);
    if (!entries_[at].folder) by_size_.push_back(at);
  }
  // Stable, so entries of one size stay in walk order.
  std::stable_sort(by_size_.begin(), by_size_.end(),
                   [&](uint32_t a, uint32_t b) { return entries_[a].size < entries_[b].size; });
  std::stable_sort(by_leaf_.begin(), by_leaf_.end(), [&](uint32_t a, uint32_t b) {
    return compare_names(leaf_of(a), leaf_of(b)) < 0;
  });
}

std::u16string_view tree_listing::leaf_of(uint32_t at) const {
  const entry& listed = entries_[at];
  std::u16string_view leaf = std::u16string_view(listed.name).substr(listed.leaf);
  // Drops the folder's trailing separator so it compares with a plain name.
  if (listed.folder) leaf.remove_suffix(1);
  return leaf;
}

std::vector<const tree_listing::entry*> tree_listing::picked(
    std::span<const uint32_t> range) const {
  std::vector<const entry*> out;
  for (const uint32_t at : range) out.push_back(&entries_[at]);
  return out;
}

std::vector<const tree_listing::entry*> tree_listing::files_of_size(int64_t size) const {
  const auto below = [&](uint32_t at, int64_t wanted) { return entries_[at].size < wanted; };
  const auto above = [&](int64_t wanted, uint32_t at) { return wanted < entries_[at].size; };
  const auto first = std::lower_bound(by_size_.begin(), by_size_.end(), size, below);
  // The upper bound is searched from the lower one, since the equal run can only start there.
  return picked({first, std::upper_bound(first, by_size_.end(), size, above)});
}

std::vector<const tree_listing::entry*> tree_listing::entries_named(
    std::u16string_view leaf) const {
  const auto below = [&](uint32_t at, std::u16string_view wanted) {
    return compare_names(leaf_of(at), wanted) < 0;
  };
  const auto above = [&](std::u16string_view wanted, uint32_t at) {
    return compare_names(wanted, leaf_of(at)) < 0;
  };
  // compare_names must order leaves just as the sort above did, or the bounds miss entries.
  const auto first = std::lower_bound(by_leaf_.begin(), by_leaf_.end(), leaf, below);
  return picked({first, std::upper_bound(first, by_leaf_.end(), leaf, above)});
}
