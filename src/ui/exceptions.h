#pragma once
// Failures raised inside handlers; the application shows them in its error box.
#include <windows.h>

#include <core/exception.h>

#include <string>

namespace ui {

using Exception = core::Exception;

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
