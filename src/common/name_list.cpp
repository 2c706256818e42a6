/*
 * Works on the packed list by offsets: next_name steps past an entry and its terminator, so every
 * walk runs from 0 until offset reaches length.
 */
#include "common/name_list.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/paths.h"

std::u16string_view name_at(const NameList& list, int offset) {
  return std::u16string_view(list.data.get() + offset);
}

int next_name(const NameList& list, int offset) {
  return offset + static_cast<int>(name_at(list, offset).size()) + 1;
}

int add_file_path(NameList& list, std::u16string_view name) {
  const int size = static_cast<int>(name.size());
  int capacity = list.capacity == 0 ? kNameListStep : list.capacity;
  while (list.length + size >= capacity) capacity += kNameListStep;
  if (capacity != list.capacity) {
    void* grown = std::realloc(list.data.get(), sizeof(char16_t) * capacity);
    if (grown == nullptr) return 1;
    // realloc has already taken over or freed the old block, so the old pointer is released, not
    // freed again, before the new one is owned.
    list.data.release();
    list.data.reset(static_cast<char16_t*>(grown));
    list.capacity = capacity;
  }
  char16_t* end = list.data.get() + list.length;
  std::copy(name.begin(), name.end(), end);
  end[size] = 0;
  list.length += size + 1;
  return 0;
}

int name_in_list(const NameList& list, std::u16string_view name) {
  for (int offset = 0; offset < list.length; offset = next_name(list, offset))
    if (names_equal(name_at(list, offset), name)) return 1;
  return 0;
}

int remove_name(NameList& list, int offset) {
  char16_t* base = list.data.get();
  const int next = next_name(list, offset);
  std::copy(base + next, base + list.length, base + offset);
  const int removed = next - offset;
  // Removing the first entry of ab, cd (length 6) moves cd and its terminator to offset 0, zeroes
  // characters 3 to 5 and leaves length 3.
  std::fill(base + list.length - removed, base + list.length, char16_t(0));
  list.length -= removed;
  return list.length;
}

void sort_name_list(NameList& list) {
  int count = 0;
  for (int offset = 0; offset < list.length; offset = next_name(list, offset)) ++count;
  if (count < 2) return;
  std::unique_ptr<int[]> offsets(new (std::nothrow) int[count]);
  // The entries are rebuilt in a separate buffer because the sorted offsets still point into the
  // list; the rebuilt text has exactly list.length characters.
  std::unique_ptr<char16_t[]> copy(new (std::nothrow) char16_t[list.length]);
  if (!offsets || !copy) return;
  int i = 0;
  for (int offset = 0; offset < list.length; offset = next_name(list, offset)) offsets[i++] = offset;
  std::stable_sort(offsets.get(), offsets.get() + count, [&](int a, int b) {
    // compare_ignore_case folds ASCII letters on every platform, unlike compare_names.
    return compare_ignore_case(name_at(list, a), name_at(list, b)) < 0;
  });
  int used = 0;
  for (i = 0; i < count; ++i) {
    std::u16string_view name = name_at(list, offsets[i]);
    std::copy(name.begin(), name.end(), copy.get() + used);
    used += static_cast<int>(name.size());
    copy[used++] = 0;
  }
  std::memcpy(list.data.get(), copy.get(), sizeof(char16_t) * list.length);
}
