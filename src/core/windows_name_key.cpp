// letter_case.h's WindowsNameKey, in a file of its own: only the kit builder's check links it, so
// neither program imports the C library's case table.
#include "letter_case.h"

#include <cstdint>
#include <cwctype>

namespace core {

std::wstring WindowsNameKey(std::wstring name) {
  for (wchar_t& c : name) {
    const bool inBmp = (static_cast<std::uint32_t>(c) >> 16) == 0;  // always, where wchar_t is UTF-16
    if (inBmp) c = static_cast<wchar_t>(std::towupper(static_cast<std::wint_t>(c)));
  }
  return name;
}

}  // namespace core
