#include "system.h"

#include <core/exception.h>
#include <core/text_conversion.h>

#include <vector>

namespace win {

std::string Utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  std::string utf8(WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr);
  return utf8;
}

std::wstring SystemErrorText(DWORD code, std::wstring_view unknown) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length ? std::wstring(buffer, length) : L"";
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
    text.pop_back();
  return text.empty() ? std::wstring(unknown) + core::DecimalText(code) : text;
}

std::wstring WorkingDirectory() {
  for (DWORD size = MAX_PATH;;) {
    std::vector<wchar_t> buffer(size);
    const DWORD length = GetCurrentDirectoryW(size, buffer.data());
    if (length == 0) return L"";
    if (length < size) return std::wstring(buffer.data(), length);
    size = length + 1;  // grown since the last call: ask again with the size it needs
  }
}

std::wstring FullPathName(const std::wstring& path, DWORD& error) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) {
      error = GetLastError();
      return {};
    }
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length);  // too small: the length it needs, terminator included
  }
}

std::wstring ModuleFileName(HMODULE module) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

HANDLE FindFirst(const std::wstring& pattern, WIN32_FIND_DATAW& found) {
  const HANDLE search =
      FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search != INVALID_HANDLE_VALUE || GetLastError() != ERROR_INVALID_PARAMETER) return search;
  return FindFirstFileExW(pattern.c_str(), FindExInfoStandard, &found, FindExSearchNameMatch, nullptr, 0);
}

SetDefaultDllDirectoriesFunction SystemSetDefaultDllDirectories() {
  // kernel32 is in every process: asking for its handle loads nothing.
  return reinterpret_cast<SetDefaultDllDirectoriesFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
}

namespace {

// The DLLs that Windows loads by name into setup.exe and the unpacker and that are not KnownDLLs
// (which always come from System32), found by what each program asks of the system:
// - uxtheme: the themes. User32 loads it into every process with a window, for the themed frame,
//   and Common Controls 6 (both programs' manifests) draws their controls with it.
// - dwmapi: the desktop window manager; uxtheme and Common Controls 6 ask it about composition.
// - oleacc: accessibility. User32 and the common controls answer a screen reader through it, and
//   setup.exe names its field for one through its IAccPropServices.
// - version: the reader of version resources (both programs carry one), which the system's
//   compatibility layer and shell helpers load by name to read a program's.
// - cryptbase: Windows 7's advapi32 loads it by name for the random numbers that RPC and COM
//   (setup.exe's accessibility) draw; Vista has none.
// Not here: the KnownDLLs they import (advapi32, gdi32, imm32, msctf, ole32, oleaut32, rpcrt4,
// user32, usp10, lpk, ...), comctl32, which the manifest's activation context takes from the
// system's side-by-side store by its full path (the unpacker loads its own by LoadSystemDll), and
// mpr, which setup.exe loads by its full path itself. What the loader brings in before the program
// runs (its static imports, all KnownDLLs) cannot be helped from here and needs none.
const wchar_t* const kLoadedByName[] = {L"uxtheme.dll", L"dwmapi.dll", L"oleacc.dll", L"version.dll",
                                        L"cryptbase.dll"};

}  // namespace

void RestrictDllSearch(SetDefaultDllDirectoriesFunction setDefault) {
  if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
  SetDllDirectoryW(L"");
  for (const wchar_t* name : kLoadedByName) {
    // Held for the life of the process: a load by name finds it loaded, whoever frees theirs.
    if (LoadSystemDll(name, false)) continue;
    const DWORD error = GetLastError();
    if (error != ERROR_MOD_NOT_FOUND) throw core::Exception(SystemDllFailure(name, error));
  }
}

std::wstring SystemDllFailure(const wchar_t* name, DWORD code) {
  return core::SystemDllText(name, SystemErrorText(code));
}

HMODULE LoadSystemDll(const wchar_t* name, bool searchFlags) {
  if (searchFlags) return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  wchar_t folder[MAX_PATH];  // Windows cannot live in a longer one
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  const std::wstring path = std::wstring(folder, length) + L'\\' + name;
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace win
