// The base directory's tree as the searches for a moved or renamed input
// file see it, listed once, so that each missing file is a lookup instead
// of a walk over the tree. Links are not taken and linked folders not
// entered: nothing outside the tree is listed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class NameIndex;
struct recovery_set;

class tree_listing {
 public:
  struct entry {
    std::u16string name;   // relative to the base directory; a folder's ends in a separator
    size_t leaf = 0;       // where its last component begins
    int64_t size = 0;
    bool folder = false;
  };

  // Lists the tree. input_names and recovery_files index the set's names
  // and its recovery files' paths.
  tree_listing(const recovery_set& set, const NameIndex& input_names,
               const NameIndex& recovery_files);

  // The files of that size, and the entries whose last component is leaf
  // (without a folder's separator, by the same-file rule), in the order of a
  // depth-first walk: a folder's entries in the order the system lists
  // them, then its subfolders'. Only files that may be a copy of an input
  // file are listed: of the size of one, under a name no input file takes,
  // no recovery file.
  std::vector<const entry*> files_of_size(int64_t size) const;
  std::vector<const entry*> entries_named(std::u16string_view leaf) const;

 private:
  std::u16string_view leaf_of(uint32_t at) const;
  std::vector<const entry*> picked(std::span<const uint32_t> range) const;

  std::vector<entry> entries_;     // in walk order
  std::vector<uint32_t> by_size_;  // entries_ of files by size, then walk order
  std::vector<uint32_t> by_leaf_;  // entries_ by last component, then walk order
};
