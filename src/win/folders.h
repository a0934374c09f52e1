#pragma once
// Folders read and taken away, for the unpacker and the tests. Apart from the helpers in system.h,
// so that a program that needs none of it links none of it.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace win {

// FindFirstFileExW without the short names, which Windows 7 and later can leave out and Vista
// cannot (it refuses the request): there with them. The search's handle, or INVALID_HANDLE_VALUE.
HANDLE FindFirst(const std::wstring& pattern, WIN32_FIND_DATAW& found);

// The names in a folder, without "." and "..", with their attributes; none when it cannot be read.
std::vector<std::pair<std::wstring, DWORD>> FolderEntries(const std::wstring& folder);
// Whether the folder has no names in it (or cannot be read), without listing all it holds.
bool HoldsNothing(const std::wstring& folder);

// Takes a folder away with everything really in it, level by level (a tree may nest deeper than a
// thread's stack would recurse). Each name is opened as itself and taken away through that handle
// only when the handle's path is the path it was listed under: a symbolic link or junction goes
// itself, never followed, and a link the system does not mark (a Unix link under Wine, which opens
// what it leads to) is left alone with the folder holding it. A file with several hard links loses
// this name only, its attributes untouched. A folder that is itself a link is left. Returns whether
// the folder is gone.
bool RemoveTree(const std::wstring& folder);

// The path the system holds for an open file or folder ("\\?\C:\..."), links resolved; empty when
// it cannot say.
std::wstring FinalPath(HANDLE handle);

// Whether two paths name the same place by Windows' case rules.
bool SamePath(const std::wstring& a, const std::wstring& b);

}  // namespace win
