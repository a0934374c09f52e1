#pragma once
// Failures raised inside handlers; the application shows them in its error box.
#include <windows.h>

#include <core/exception.h>

#include <string>

namespace ui {

using Exception = core::Exception;

// A failure of the system; its message holds the system's reason.
class EOSError : public Exception {
 public:
  explicit EOSError(std::wstring message) : Exception(std::move(message)) {}
};

// The text of the exception being handled, whatever its type; call it inside a catch.
std::wstring CurrentExceptionText();

}  // namespace ui
