// What the searches for an input file beyond its own place consult during
// one run: the names the set takes and the listings of the base directory,
// each made when first needed and kept, so that a lookup takes logarithmic
// time however many files are missing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/name_index.h"
#include "common/reporter.h"
#include "common/run_status.h"
#include "verify/folder_listings.h"
#include "verify/tree_listing.h"

struct recovery_set;

class search_scope {
 public:
  // The set's names and recovery files must not shrink while the scope
  // lives (the recovery files are final once they were checked).
  explicit search_scope(recovery_set& set) : set_(set) {}
  search_scope(const search_scope&) = delete;
  search_scope& operator=(const search_scope&) = delete;

  // The set's input names, and the names of the copies found for them.
  const NameIndex& input_names();
  // The full paths of the set's recovery files.
  const NameIndex& recovery_files();
  tree_listing& tree();
  folder_listings& folders() { return folders_; }

  // Appends name, where a copy of input file `file` was found, to the
  // set's names as the file's found_name. ok, or error after
  // "add_file_path" to out.
  run_status add_found_name(int32_t file, std::u16string_view name, const reporter& out);

 private:
  recovery_set& set_;
  std::optional<NameIndex> input_names_;
  std::optional<NameIndex> recovery_files_;
  std::optional<tree_listing> tree_;
  folder_listings folders_;
};
