#include "io_error.h"

namespace core {

std::wstring IoErrorText(unsigned long code) {
  switch (code) {
    case 2: return L"File not found";
    case 3: return L"Invalid filename";
    case 4: return L"Too many open files";
    case 5: return L"File access denied";
    case 100: return L"Read beyond end of file";
    case 101: return L"Disk full";
    case 106: return L"Invalid numeric input";
    default: return L"I/O error " + std::to_wstring(code);
  }
}

namespace {

std::string Narrow(const std::wstring& ascii) {
  std::string text;
  for (wchar_t c : ascii) text += static_cast<char>(c);
  return text;
}

}  // namespace

IoError::IoError(unsigned long code) : std::runtime_error(Narrow(IoErrorText(code))), code_(code) {}

}  // namespace core
