#pragma once
// Folders listed and taken away without following links: the tests' fixtures, which build on the
// same handles the unpacker's own steps do. Apart from folders.h, so that a program that needs
// none of it links none of it.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace win {

// Takes a folder away with everything really in it, level by level (a tree may nest deeper than a
// thread's stack would recurse). Each folder is listed through its own handle, and each name in it
// opened in that handle as itself and taken away through its own, only when it is itself where it
// was listed (IsItself), so that nothing swapped in on the way leads the removal elsewhere: a symbolic link or junction goes
// itself, never followed, and a link the system does not mark (a Unix link under Wine, which opens
// what it leads to) is left alone with the folder holding it. A file with several hard links loses
// this name only, its attributes untouched. A folder that is itself a link is left. Returns whether
// the folder is gone.
bool RemoveTree(const std::wstring& folder);

// A name an open folder lists, with its attributes and its file ID on the folder's volume.
struct Listed {
  std::wstring name;
  DWORD attributes;
  uint64_t id;
};
// What the open folder (opened with FILE_LIST_DIRECTORY) lists, without "." and "..".
std::vector<Listed> ListOpen(HANDLE folder);
// Whether the open item is the one the open folder lists as `listed`: the same volume and file ID.
bool IsListed(HANDLE item, HANDLE folder, const Listed& listed);
// Whether the open item is itself where it was listed: at the path `expected` by the path the
// system holds for it; where the system names no path (some RAM disks and image mounts), or
// `expected` is not known, by its volume and file ID in the folder's list.
bool IsItself(HANDLE item, const std::wstring& expected, HANDLE folder, const Listed& listed);

}  // namespace win
