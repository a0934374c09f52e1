#pragma once
// The root of the program's own failures: a message for the error box. It is not a
// std::runtime_error, whose message string would bring the C++ library's prebuilt string code.
#include <string>
#include <utility>

namespace core {

class Exception {
 public:
  explicit Exception(std::wstring message) : message_(std::move(message)) {}
  virtual ~Exception() = default;
  const std::wstring& Message() const { return message_; }

 private:
  std::wstring message_;
};

}  // namespace core
