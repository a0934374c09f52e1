#include "folders.h"

namespace win {

namespace {

// Hands each name in the folder, without "." and "..", with its attributes to `take` until it
// returns false.
template <typename Take>
void EachEntry(const std::wstring& folder, Take take) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                         nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L".." && !take(name, found.dwFileAttributes)) break;
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace

std::vector<std::pair<std::wstring, DWORD>> FolderEntries(const std::wstring& folder) {
  std::vector<std::pair<std::wstring, DWORD>> entries;
  EachEntry(folder, [&entries](const std::wstring& name, DWORD attributes) {
    entries.emplace_back(name, attributes);
    return true;
  });
  return entries;
}

bool HoldsNothing(const std::wstring& folder) {
  bool empty = true;
  EachEntry(folder, [&empty](const std::wstring&, DWORD) { return empty = false; });
  return empty;
}

void RemoveTree(const std::wstring& folder) {
  // Every folder below is listed before any is removed; children come after their parents.
  std::vector<std::wstring> folders{folder};
  for (size_t i = 0; i < folders.size(); ++i) {
    for (const auto& [name, attributes] : FolderEntries(folders[i])) {
      const std::wstring path = folders[i] + L'\\' + name;
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        folders.push_back(path);
      } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveDirectoryW(path.c_str());
      } else {
        if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
      }
    }
  }
  for (auto made = folders.rbegin(); made != folders.rend(); ++made) RemoveDirectoryW(made->c_str());
}

}  // namespace win
