/*
 * Works out, from a gathered PAR2 set, where each file named by the Main packet stands. This
 * covers its description and checksums when found, its slice count from its length and the slice
 * size, and whether those agree. Recoverable files come first, in Main's order, and take
 * consecutive ranges of input slice numbers; the other files follow them. It also counts
 * descriptions of files that Main does not name, and recovery blocks whose length differs from the
 * slice size.
 */
#include "par2/par2_layout.h"

#include <algorithm>
#include <cstdint>

namespace {

template <class Value>
const Value* find_in(const std::map<par2_hash, Value>& values, const par2_hash& id) {
  const auto it = values.find(id);
  return it == values.end() ? nullptr : &it->second;
}

par2_layout_file describe(const par2_set& set, const par2_hash& id, bool recoverable) {
  par2_layout_file file;
  file.id = id;
  file.recoverable = recoverable;
  file.description = find_in(set.descriptions, id);
  file.checksums = find_in(set.checksums, id);
  if (file.description == nullptr) return file;
  const uint64_t slice = set.main.slice_size;
  const uint64_t length = file.description->length;
  // Ceiling division: a 10-byte file with 4-byte slices needs 10 / 4 + 1 = 3 slices, the last one
  // padded.
  file.slice_count = length / slice + (length % slice != 0);
  if (file.checksums == nullptr) {
    // An empty file has no slices, so lacking checksums still leaves it complete.
    file.state = file.slice_count == 0 ? par2_file_state::complete : par2_file_state::no_checksums;
  } else {
    file.state = file.checksums->slices.size() == file.slice_count
                     ? par2_file_state::complete
                     : par2_file_state::wrong_slice_count;
  }
  return file;
}

}  // namespace

par2_layout par2_set_layout(const par2_set& set) {
  par2_layout layout;
  // Without a Main packet no file is listed, and the layout is returned as default-built.
  if (!set.has_main) return layout;
  layout.lengths_known = true;
  layout.complete = true;
  for (const par2_hash& id : set.main.recovery_ids) {
    par2_layout_file& file = layout.files.emplace_back(describe(set, id, true));
    file.first_slice = layout.input_slices;
    // Hostile lengths may not sum: the count stays at its ceiling.
    layout.input_slices += std::min(file.slice_count, UINT64_MAX - layout.input_slices);
    if (file.description == nullptr) layout.lengths_known = false;
  }
  for (const par2_hash& id : set.main.other_ids) layout.files.push_back(describe(set, id, false));
  for (const par2_layout_file& file : layout.files) {
    if (file.state != par2_file_state::complete) layout.complete = false;
  }
  // Starts from every description and takes one off for each listed file that found its own,
  // leaving the count of those no Main entry names.
  layout.unlisted_descriptions = set.descriptions.size();
  for (const par2_layout_file& file : layout.files) {
    if (file.description != nullptr) --layout.unlisted_descriptions;
  }
  for (const auto& [exponent, block] : set.recovery) {
    if (block.data_length != set.main.slice_size) ++layout.odd_recovery_blocks;
  }
  return layout;
}
