#pragma once
// Small Windows helpers that the program, the unpacker and the tests share: texts in UTF-8 and
// UTF-16, the system's error texts, paths the system hands out in buffers of unknown size, a
// folder's search, and where DLLs come from.
#include <windows.h>

#include <core/texts.h>
#include <core/utf8.h>

#include <string>
#include <string_view>

namespace win {

// UTF-8 (as from std::exception::what) to UTF-16, bytes that are not UTF-8 as U+FFFD, as the
// system's own conversion does; and back.
inline std::wstring Widen(std::string_view utf8) { return core::WideFromUtf8(utf8); }
std::string Utf8(std::wstring_view text);

// The system's text for an error code, without the trailing line break; for a code the system has
// no text for, unknown followed by the number (setup's text by default; the unpacker has its own).
std::wstring SystemErrorText(DWORD code, std::wstring_view unknown = core::kUnknownSystemError);

// The working directory, whatever its length; empty when the system cannot tell it.
std::wstring WorkingDirectory();

// The full path Windows makes of a path (relative parts, "." and "..", a drive's current folder),
// whatever its length; empty when it cannot make one, with the system's code in `error`.
std::wstring FullPathName(const std::wstring& path, DWORD& error);

// The module's file name, whatever its length.
std::wstring ModuleFileName(HMODULE module);

// FindFirstFileExW without the short names, which Windows 7 and later can leave out and Vista
// cannot (it refuses the request): there with them. The search's handle, or INVALID_HANDLE_VALUE.
// Here rather than in folders.h, which setup.exe links none of, for its folder list.
HANDLE FindFirst(const std::wstring& pattern, WIN32_FIND_DATAW& found);

// The system's SetDefaultDllDirectories, or null where the system lacks it: Vista, and 7 without
// the update that brought it. Looked up rather than imported, so that the loader takes a program
// on those systems at all.
using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
SetDefaultDllDirectoriesFunction SystemSetDefaultDllDirectories();

// Restricts where the process's DLLs come from, before anything loads one: System32 alone, given
// the system's SetDefaultDllDirectories. Without it (Vista, 7 without its update) the working
// directory is taken out of the search, but the program's own folder stays first in it: so the
// DLLs that Windows itself loads into the program by name, and would look for there, are loaded
// now by their full System32 paths (kLoadedByName, system.cpp), and a later load by name finds
// them loaded. What the program loads itself it names by its full path (LoadSystemDll). Throws
// core::Exception when one of those DLLs is in System32 but cannot be loaded; one the system does
// not have at all (Vista has no cryptbase) nothing there loads either.
void RestrictDllSearch(SetDefaultDllDirectoriesFunction setDefault = SystemSetDefaultDllDirectories());

// A DLL of the system from System32 alone, never from the program's folder or the working
// directory; null when it cannot be loaded, the reason in GetLastError. With searchFlags (the
// system has SetDefaultDllDirectories, and with it the flags that name where to search), System32
// is searched for it and its own imports; without, it is loaded by its full System32 path, and its
// imports are searched from that folder first.
HMODULE LoadSystemDll(const wchar_t* name, bool searchFlags = SystemSetDefaultDllDirectories() != nullptr);

// The text of a failure to load the system's DLL `name`, with the system's reason for `code`.
std::wstring SystemDllFailure(const wchar_t* name, DWORD code);

}  // namespace win
