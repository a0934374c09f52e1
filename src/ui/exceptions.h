#pragma once
// Failures raised inside handlers; the application shows them in its error box.
#include <windows.h>

#include <string>

namespace ui {

class Exception {
 public:
  explicit Exception(std::wstring message) : message_(std::move(message)) {}
  virtual ~Exception() = default;
  const std::wstring& Message() const { return message_; }

 private:
  std::wstring message_;
};

// A failure of the system, carrying its error code.
class EOSError : public Exception {
 public:
  EOSError(std::wstring message, DWORD code) : Exception(std::move(message)), code_(code) {}
  DWORD Code() const { return code_; }

 private:
  DWORD code_;
};

// The text of the exception being handled, whatever its type; call it inside a catch.
std::wstring CurrentExceptionText();

}  // namespace ui
