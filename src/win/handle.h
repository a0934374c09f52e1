#pragma once
// An owned kernel or file handle: closed when it goes, or earlier by Close, whose result says
// whether the system took the close (a file's last write errors show there).
#include <windows.h>

namespace win {

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : value_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Close(); }
  HANDLE get() const { return value_; }
  bool ok() const { return value_ != INVALID_HANDLE_VALUE; }
  bool Close() {
    const bool closed = value_ == INVALID_HANDLE_VALUE || CloseHandle(value_);
    value_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE value_ = INVALID_HANDLE_VALUE;
};

}  // namespace win
