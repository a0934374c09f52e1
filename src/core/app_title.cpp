#include "app_title.h"

#include <cwctype>

namespace core {

std::wstring AppTitleFromExePath(const std::wstring& exePath) {
  const size_t slash = exePath.find_last_of(L"\\/:");
  std::wstring title = exePath.substr(slash == std::wstring::npos ? 0 : slash + 1);
  title = title.substr(0, title.find(L'.'));
  for (size_t i = 1; i < title.size(); ++i) title[i] = static_cast<wchar_t>(std::towlower(title[i]));
  return title;
}

std::wstring WithFullStop(const std::wstring& message) {
  if (!message.empty() && message.back() == L'.') return message;
  return message + L'.';
}

}  // namespace core
