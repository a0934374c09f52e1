#pragma once
// The failure that ends a run. Portable.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace unpacker {

// A failure that ends the whole run. The message is UTF-8 and ready for the user; the system's error
// code, when the system gave one, chooses the advice that follows it.
class Failure : public std::runtime_error {
 public:
  enum class Kind { Truncated, Corrupt, Read, Write, NoRoom, Interrupted, Tampered };
  Failure(Kind kind, const std::string& message, uint32_t systemCode = 0)
      : std::runtime_error(message), kind_(kind), systemCode_(systemCode) {}
  Kind kind() const { return kind_; }
  uint32_t systemCode() const { return systemCode_; }

 private:
  Kind kind_;
  uint32_t systemCode_;
};

}  // namespace unpacker
