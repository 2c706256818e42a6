// Lookups in a packed name list by the same-file rule in logarithmic time,
// for lists as long as a set's name table: "is this name in the list" and
// "does a longer entry begin with it".
#pragma once

#include <set>
#include <string_view>
#include <vector>

struct NameList;

class NameIndex {
 public:
  // Indexes every entry the list holds now. The list must outlive the
  // index and only grow while it lives.
  explicit NameIndex(const NameList& list);
  NameIndex(const NameIndex&) = delete;
  NameIndex& operator=(const NameIndex&) = delete;

  // Takes in the entry at offset, appended to the list since.
  void add(int offset);
  // Whether an entry is name (names_equal).
  bool contains(std::u16string_view name) const;
  // Whether an entry is longer than prefix and begins with it (names_equal).
  bool has_longer(std::u16string_view prefix) const;

 private:
  // compare_names of the entries, by offset or by text.
  struct order {
    using is_transparent = void;
    const NameList* list;
    bool operator()(int a, int b) const;
    bool operator()(int a, std::u16string_view b) const;
    bool operator()(std::u16string_view a, int b) const;
  };

  const NameList& list_;
  std::vector<int> sorted_;   // the entries at construction, in order
  std::set<int, order> added_;   // the entries added since
};
