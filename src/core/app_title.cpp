#include "app_title.h"

#include "letter_case.h"

namespace core {

std::wstring AppTitleFromExePath(const std::wstring& exePath) {
  const size_t slash = exePath.find_last_of(L"\\/:");
  std::wstring title = exePath.substr(slash == std::wstring::npos ? 0 : slash + 1);
  title = title.substr(0, title.find(L'.'));
  // Every letter of the ANSI code pages, not ASCII alone: MŮJ gives Můj.
  return title.empty() ? title : title.front() + LowerCased(title.substr(1));
}

}  // namespace core
