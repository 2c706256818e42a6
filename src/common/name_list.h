// Packed name lists: NUL-terminated UTF-16 names one after another in one
// growable buffer, each entry addressed by its offset in characters. The
// input-file name table, the external file list and the recovery-file list
// all have this form.
#pragma once

#include <cstdlib>
#include <memory>
#include <string_view>

struct NameList {
  struct Free {
    void operator()(char16_t* p) const { std::free(p); }
  };
  std::unique_ptr<char16_t[], Free> data;  // malloc'd so that it can grow with realloc
  int capacity = 0;                        // characters
  int length = 0;                          // characters used, terminators included

  bool empty() const { return length == 0; }
  void clear() {
    data.reset();
    capacity = 0;
    length = 0;
  }
};

inline constexpr int kNameListStep = 4096;  // initial capacity and growth, in characters

// The entry that starts at offset (which must be the start of an entry).
std::u16string_view name_at(const NameList& list, int offset);
// Offset of the entry after the one at offset; list.length at the end.
int next_name(const NameList& list, int offset);

// Appends name; 0, or 1 when the buffer cannot grow (the list is unchanged).
int add_file_path(NameList& list, std::u16string_view name);
// 1 when the list holds the name (the same-file rule of names_equal), else 0.
int name_in_list(const NameList& list, std::u16string_view name);
// Removes the entry at offset, moving the later ones down and clearing the
// freed characters; returns the new length.
int remove_name(NameList& list, int offset);
// Stable ascending sort ignoring ASCII case; the list stays as it was when the
// temporary copy cannot be allocated.
void sort_name_list(NameList& list);
