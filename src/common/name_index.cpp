/*
 * Answers name lookups without a linear scan. Entries present at construction sit in a sorted
 * vector of offsets, and entries added later sit in a set ordered by the same comparator, so each
 * query searches both. The comparator holds a pointer to the list and reads each name through
 * name_at when it compares, so stored offsets stay usable while the list's buffer is reallocated
 * as it grows.
 */
#include "common/name_index.h"

#include <algorithm>

#include "common/name_list.h"
#include "common/paths.h"

namespace {

// The first entry of a sorted range after prefix begins with it when any
// longer entry does: all such entries sort together right after it.
template <typename Iterator>
bool begins_with(const NameList& list, Iterator at, Iterator end, std::u16string_view prefix) {
  if (at == end) return false;
  const std::u16string_view entry = name_at(list, *at);
  return entry.size() > prefix.size() && names_equal(entry.substr(0, prefix.size()), prefix);
}

}  // namespace

bool NameIndex::order::operator()(int a, int b) const {
  return compare_names(name_at(*list, a), name_at(*list, b)) < 0;
}
bool NameIndex::order::operator()(int a, std::u16string_view b) const {
  return compare_names(name_at(*list, a), b) < 0;
}
bool NameIndex::order::operator()(std::u16string_view a, int b) const {
  return compare_names(a, name_at(*list, b)) < 0;
}

NameIndex::NameIndex(const NameList& list) : list_(list), added_(order{&list}) {
  for (int offset = 0; offset < list.length; offset = next_name(list, offset))
    sorted_.push_back(offset);
  std::sort(sorted_.begin(), sorted_.end(), order{&list});
}

void NameIndex::add(int offset) { added_.insert(offset); }

bool NameIndex::contains(std::u16string_view name) const {
  return std::binary_search(sorted_.begin(), sorted_.end(), name, order{&list_}) ||
         added_.contains(name);
}

bool NameIndex::has_longer(std::u16string_view prefix) const {
  // upper_bound skips an entry equal to prefix, so only a strictly longer match can be found in
  // either part.
  return begins_with(list_, std::upper_bound(sorted_.begin(), sorted_.end(), prefix, order{&list_}),
                     sorted_.end(), prefix) ||
         begins_with(list_, added_.upper_bound(prefix), added_.end(), prefix);
}
