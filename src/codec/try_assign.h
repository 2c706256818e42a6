// Sizing a vector without letting an allocation failure escape: the coders
// report it as a status with the bytes asked for.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

template <typename T>
bool try_assign(std::vector<T>& v, size_t count, const T& value) {
  try {
    v.assign(count, value);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
