// Owns one reference to a COM interface.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <utility>

template <class T>
class com_ptr {
 public:
  com_ptr() = default;
  // Takes over a reference that the caller already holds.
  explicit com_ptr(T* pointer) : pointer_(pointer) {}
  com_ptr(const com_ptr& other) : pointer_(other.pointer_) {
    if (pointer_) pointer_->AddRef();
  }
  com_ptr(com_ptr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  com_ptr& operator=(com_ptr other) {
    std::swap(pointer_, other.pointer_);
    return *this;
  }
  ~com_ptr() { reset(); }

  void reset() {
    if (pointer_) std::exchange(pointer_, nullptr)->Release();
  }
  T* get() const { return pointer_; }
  T* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  // For out parameters: drops the current reference first.
  void** put() {
    reset();
    return reinterpret_cast<void**>(&pointer_);
  }

 private:
  T* pointer_ = nullptr;
};
