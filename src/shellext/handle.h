// Closes a kernel handle when it goes out of scope.
#pragma once

#include <windows.h>

namespace shellext {

class scoped_handle {
 public:
  explicit scoped_handle(HANDLE handle) : handle_(handle) {}
  ~scoped_handle() { close(); }
  scoped_handle(const scoped_handle&) = delete;
  scoped_handle& operator=(const scoped_handle&) = delete;

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ && handle_ != INVALID_HANDLE_VALUE; }
  void close() {
    if (valid()) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_;
};

}  // namespace shellext
