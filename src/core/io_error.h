#pragma once
// Input-output failures, with the system's error code; the error box shows the code's text.
#include "exception.h"

namespace core {

// A failed request for a folder or drive; its message is IoErrorText(code) (texts.h).
class IoError : public Exception {
 public:
  explicit IoError(unsigned long code);
  unsigned long Code() const { return code_; }

 private:
  unsigned long code_;
};

}  // namespace core
