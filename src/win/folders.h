#pragma once
// Folders read and taken away, for the unpacker and the tests. Apart from the helpers in system.h,
// so that a program that needs none of it links none of it.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace win {

// The names in a folder, without "." and "..", with their attributes; none when it cannot be read.
std::vector<std::pair<std::wstring, DWORD>> FolderEntries(const std::wstring& folder);
// Whether the folder has no names in it (or cannot be read), without listing all it holds.
bool HoldsNothing(const std::wstring& folder);

// Takes a folder away with everything in it, level by level (a tree may nest deeper than a thread's
// stack would recurse). Links and junctions in it are removed themselves, never followed: what
// they lead to is not part of it. What cannot be removed stays.
void RemoveTree(const std::wstring& folder);

}  // namespace win
