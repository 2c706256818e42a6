#include "cli/input_names.h"

#include <string>
#include <unordered_set>

#include "common/name_list.h"
#include "create/create_plan.h"
#include "platform/platform.h"

namespace {

// The key under which names_equal treats two names as one: ASCII case
// folded on Windows, the name itself on Linux.
std::u16string name_key(std::u16string_view name) {
  std::u16string key(name);
  if constexpr (platform::kWindows) {
    for (char16_t& c : key)
      if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  }
  return key;
}

struct NameIndex {
  std::unordered_set<std::u16string> keys;
  const char16_t* data = nullptr;  // the table the keys were taken from
  int length = 0;
};

NameIndex& index() {
  static NameIndex names;
  return names;
}

// The index follows the table; when someone else changed or freed the
// table, it is built afresh from it.
NameIndex& current_index(const create_plan& plan) {
  NameIndex& names = index();
  const NameList& table = plan.names;
  if (names.data == table.data.get() && names.length == table.length) return names;
  names.keys.clear();
  for (int offset = 0; offset < table.length; offset = next_name(table, offset))
    names.keys.insert(name_key(name_at(table, offset)));
  names.data = table.data.get();
  names.length = table.length;
  return names;
}

}  // namespace

int input_name_known(const create_plan& plan, std::u16string_view name) {
  return current_index(plan).keys.count(name_key(name)) != 0 ? 1 : 0;
}

int input_name_add(create_plan& plan, std::u16string_view name) {
  NameIndex& names = current_index(plan);
  if (add_file_path(plan.names, name) != 0) return 1;
  names.keys.insert(name_key(name));
  names.data = plan.names.data.get();
  names.length = plan.names.length;
  return 0;
}

void input_names_done() { index() = NameIndex(); }
