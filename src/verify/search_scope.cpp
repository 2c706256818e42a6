/*
 * Builds each name index and the tree listing the first time it is asked for, then keeps it;
 * tree() builds both indexes first, and add_found_name keeps an input-name index that already
 * exists up to date.
 */
#include "verify/search_scope.h"

#include "set/recovery_set.h"

const NameIndex& search_scope::input_names() {
  if (!input_names_) input_names_.emplace(set_.names);
  return *input_names_;
}

const NameIndex& search_scope::recovery_files() {
  if (!recovery_files_) recovery_files_.emplace(set_.par.paths);
  return *recovery_files_;
}

tree_listing& search_scope::tree() {
  if (!tree_) tree_.emplace(set_, input_names(), recovery_files());
  return *tree_;
}

run_status search_scope::add_found_name(int32_t file, std::u16string_view name,
                                        const reporter& out) {
  // The new name's offset is the names' length before the append, so it points at the spot where
  // add_file_path writes the name.
  const int32_t offset = set_.names.length;
  if (add_file_path(set_.names, name) != 0) {
    out.print("add_file_path\n");
    return run_status::error;
  }
  set_.files[size_t(file)].found_name = offset;
  // An index made before learns the name; one made later finds it.
  if (input_names_) input_names_->add(offset);
  return run_status::ok;
}
