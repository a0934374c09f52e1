#pragma once
// Items the unpacker holds open: the path the system holds for one, paths compared by Windows'
// rules, and an open item deleted. Apart from the helpers in system.h, so that a program that
// needs none of it links none of it.
#include <windows.h>

#include <string>

namespace win {

// Deletes the open file, folder or link (opened with DELETE, FILE_READ_ATTRIBUTES and
// FILE_WRITE_ATTRIBUTES), read-only or not; a file with other names loses this one only, its
// attributes kept for the others. Whether the system took it; GetLastError says why not.
bool DeleteOpened(HANDLE handle);

// The path the system holds for an open file or folder ("\\?\C:\..."), links resolved; empty when
// it cannot say.
std::wstring FinalPath(HANDLE handle);

// Whether two paths name the same place by Windows' case rules.
bool SamePath(const std::wstring& a, const std::wstring& b);

}  // namespace win
