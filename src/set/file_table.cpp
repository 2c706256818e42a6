#include "set/file_table.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/file_names.h"
#include "common/paths.h"
#include "common/progress.h"
#include "common/text.h"
#include "format/packet.h"
#include "platform/platform.h"

namespace {

// A table of 3 MiB at most, the size of the read buffer.
constexpr uint32_t kFilesTabledAnyway = 65536;

// Copies a name of the same length over the old one; otherwise the old one
// goes and the new one is appended.
int rename_entry(std::span<file_entry> files, NameList& names, size_t index,
                 std::u16string_view name) {
  const int32_t offset = files[index].name;
  if (name_at(names, offset).size() == name.size()) {
    std::copy(name.begin(), name.end(), names.data.get() + offset);
    return 0;
  }
  return set_entry_name(files, names, index, name);
}

}  // namespace

bool file_count_describable(uint32_t file_count, uint64_t par_bytes) {
  if (file_count <= kFilesTabledAnyway) return true;
  // An empty file with an empty name has the shortest description.
  const uint64_t shortest =
      packet_size(uint32_t(file_description_body_size(index_width(file_count), 0, 0)));
  return uint64_t(file_count) * shortest <= par_bytes;
}

void drop_entry_name(std::span<file_entry> files, NameList& names, size_t index) {
  const int32_t offset = files[index].name;
  if (offset < 0) return;
  const int32_t removed = static_cast<int32_t>(name_at(names, offset).size()) + 1;
  remove_name(names, offset);
  for (file_entry& entry : files) {
    if (entry.name > offset) entry.name -= removed;
    if (entry.found_name > offset) entry.found_name -= removed;
  }
  files[index].name = kNameNotSeen;
}

int set_entry_name(std::span<file_entry> files, NameList& names, size_t index,
                   std::u16string_view name) {
  if (files[index].name >= 0 && name_at(names, files[index].name) == name) return 0;
  drop_entry_name(files, names, index);
  const int32_t offset = names.length;
  if (add_file_path(names, name) != 0) return 1;
  files[index].name = offset;
  return 0;
}

int store_file_description(std::span<file_entry> files, NameList& names,
                           const file_description& desc, bool corrected, int& intact) {
  if (desc.index >= files.size()) return 0;
  file_entry& entry = files[desc.index];
  const bool was_intact = entry.description == packet_read::intact;
  if (corrected ? entry.description != packet_read::none && entry.name >= 0 : was_intact) return 0;

  entry.size = static_cast<int64_t>(desc.size);
  std::memcpy(entry.md5, desc.md5, sizeof entry.md5);
  entry.head_crc = desc.head_crc;
  // The name table holds NUL-terminated names: a name ends at its first NUL.
  std::string_view utf8 = desc.name.substr(0, kDescriptionNameBytes);
  utf8 = utf8.substr(0, utf8.find('\0'));
  // A name that is not UTF-8 or too long for a path is unusable: no path is
  // ever made of it.
  std::u16string wide;
  if (check_utf8(utf8) != 0 || utf8_to_wide(utf8, wide) != 0) {
    drop_entry_name(files, names, desc.index);
    entry.name = kNameNotUtf8;
  } else if (set_entry_name(files, names, desc.index, wide) != 0) {
    return 1;
  }
  entry.description = corrected ? packet_read::corrected : packet_read::intact;
  // A corrected copy may take over an intact entry whose name was unusable.
  if (!corrected && !was_intact) ++intact;
  if (corrected && was_intact) --intact;
  return 0;
}

run_status sanitize_file_names(std::span<file_entry> files, NameList& names) {
  bool heading = false;
  run_status result = run_status::ok;
  // Making names unique compares each with all others: slow for many.
  progress_pace pace(true);
  for (size_t i = 0; i < files.size(); ++i) {
    if (pace.due() && check_keys() != run_status::ok) return run_status::cancelled;
    if (files[i].name < 0) continue;
    std::u16string name(name_at(names, files[i].name));
    // An empty name would stand for the base directory itself.
    const int flags = name.empty() ? kNameInvalid : sanitize_name(name, &names);
    if (flags == 0) continue;
    if (flags != kNameSeparators) {
      if (!heading) print("\nchecking filename...\n");
      heading = true;
      if (flags == kNameInvalid) {
        print("file %d: filename is invalid\n", static_cast<int>(i));
        result = run_status::error;
        continue;
      }
      std::string shown;
      to_console(name, shown, console_code_page());
      print("file %d: sanitized to \"%s\"\n", static_cast<int>(i), shown.c_str());
    }
    if (rename_entry(files, names, i, name) != 0) {
      print("add_file_path\n");
      return run_status::error;
    }
  }
  return result;
}

int32_t file_named_twice(std::span<const file_entry> files, const NameList& names) {
  struct named {
    std::u16string_view name;
    int32_t file;
  };
  std::vector<named> sorted;
  sorted.reserve(files.size());
  for (size_t i = 0; i < files.size(); ++i)
    if (files[i].name >= 0) sorted.push_back({name_at(names, files[i].name), int32_t(i)});
  // Sorted by the same-file rule, a name that occurs twice has its twin beside it.
  std::sort(sorted.begin(), sorted.end(), [](const named& a, const named& b) {
    if constexpr (platform::kWindows) return compare_ignore_case(a.name, b.name) < 0;
    return a.name < b.name;
  });
  for (size_t i = 1; i < sorted.size(); ++i)
    if (names_equal(sorted[i - 1].name, sorted[i].name))
      return std::max(sorted[i - 1].file, sorted[i].file);
  return -1;
}
