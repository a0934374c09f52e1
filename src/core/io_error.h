#pragma once
// Input-output failures: the system's error code and the text the error box shows for it.
#include "exception.h"

#include <string>

namespace core {

// The drive box's own error box, for a drive that cannot be opened.
inline constexpr wchar_t kDriveErrorText[] = L"Neplatn\u00e9 jm\u00e9no disku";  // Neplatné jméno disku
inline constexpr wchar_t kDriveErrorCaption[] = L"Error";

// The failure's text by the system's error code, without a full stop (the error box adds it):
// "File not found" for 2, ..., "I/O error 21" for a code without its own text.
std::wstring IoErrorText(unsigned long code);

// A failed request for a folder or drive; its message is IoErrorText(code).
class IoError : public Exception {
 public:
  explicit IoError(unsigned long code);
  unsigned long Code() const { return code_; }

 private:
  unsigned long code_;
};

}  // namespace core
