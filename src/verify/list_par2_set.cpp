#include "verify/list_par2_set.h"

#include <algorithm>
#include <cinttypes>
#include <string>

#include "common/console.h"
#include "common/exit_codes.h"
#include "common/progress.h"
#include "common/text.h"
#include "par2/par2_layout.h"
#include "set/set_texts.h"
#include "verify/list_table.h"

namespace {

// A Unicode comment stands for the ASCII one it may translate.
void keep_par2_comment(const par2_set& set, std::u16string& comment) {
  if (!set.unicode_comments.empty()) {
    // At most three bytes a unit: cut so, a long comment still converts,
    // and keep_comment makes the cut that counts.
    const std::u16string_view text = set.unicode_comments.begin()->text;
    std::string utf8;
    if (to_utf8(text.substr(0, kTextBufferBytes / 3 - 1), utf8) == 0)
      keep_comment(comment, reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
  } else if (!set.ascii_comments.empty()) {
    const std::string& text = *set.ascii_comments.begin();
    keep_comment(comment, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
}

void print_set_lines(const par2_set& set, std::u16string& comment) {
  print("Recovery Set ID\t\t: ");
  print_hex16(set.set_id.data());
  print("\nInput File Slice size\t: %" PRIu64 "\n", set.main.slice_size);
  std::string creator;
  keep_creator(creator, reinterpret_cast<const uint8_t*>(set.creator.data()), set.creator.size());
  comment.clear();
  keep_par2_comment(set, comment);
  print_set_texts(creator, comment);
}

// The name a file is shown by: its Unicode name, else its UTF-8 one; false
// when it has none that can be shown.
bool file_name(const par2_set& set, const par2_layout_file& file, std::u16string& name) {
  if (const auto it = set.unicode_names.find(file.id); it != set.unicode_names.end()) {
    name = it->second;
    return true;
  }
  const std::string_view utf8 = file.description->name;
  return check_utf8(utf8) == 0 && utf8_to_wide(utf8, name) == 0;
}

// One row; false when the file has no usable description.
bool print_row(const par2_set& set, const par2_layout_file& file, bool show_hashes) {
  std::u16string name;
  if (file.description == nullptr || file.description->length > uint64_t(INT64_MAX) ||
      !file_name(set, file, name)) {
    print_unknown_row(show_hashes);
    return false;
  }
  print_file_row(name, int64_t(file.description->length), file.slice_count,
                 file.description->md5.data(), show_hashes);
  return true;
}

}  // namespace

int list_par2_set(const par2_collection& par2, std::u16string& comment, bool show_hashes) {
  const int owner = par2_set_of_file(par2, 0);
  if (owner < 0 || !par2.sets[size_t(owner)].has_main) {
    print("valid file is not found\n");
    return kExitError;
  }
  const par2_set& set = par2.sets[size_t(owner)];
  print_set_lines(set, comment);
  const par2_layout layout = par2_set_layout(set);
  print_list_heading(layout.files.size(), show_hashes);
  bool complete = true;
  uint64_t slices = 0;
  progress_pace pace(true);
  for (const par2_layout_file& file : layout.files) {
    if (pace.due() && check_keys() != run_status::ok) return kExitCancelled;
    if (!print_row(set, file, show_hashes)) complete = false;
    slices += std::min(file.slice_count, UINT64_MAX - slices);
  }
  print_list_end(slices, layout.input_slices, complete);
  return complete ? kExitSuccess : kExitSomeMissing;
}
