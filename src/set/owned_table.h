// Tables whose length comes from a recovery set. They are allocated without
// exceptions so that a failure can be reported with the byte count asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>

template <typename T>
class OwnedTable {
 public:
  // Value-initialised entries (their default member values); false when
  // count entries cannot be allocated, the table is then empty.
  bool allocate(uint64_t count) {
    items_.reset();
    count_ = 0;
    if (count > SIZE_MAX / sizeof(T)) return false;
    items_.reset(new (std::nothrow) T[size_t(count)]());
    if (!items_) return false;
    count_ = size_t(count);
    return true;
  }
  void reset() {
    items_.reset();
    count_ = 0;
  }
  static uint64_t bytes(uint64_t count) { return count * sizeof(T); }

  std::span<T> span() const { return {items_.get(), count_}; }
  size_t size() const { return count_; }
  T& operator[](size_t i) const { return items_[i]; }

 private:
  std::unique_ptr<T[]> items_;
  size_t count_ = 0;
};
