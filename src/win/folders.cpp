#include "folders.h"

#include "handle.h"

namespace win {

namespace {

// Hands each name in the folder, without "." and "..", with its attributes to `take` until it
// returns false.
template <typename Take>
void EachEntry(const std::wstring& folder, Take take) {
  WIN32_FIND_DATAW found;
  const FindHandle search(FindFirst(folder + L"\\*", found));
  if (!search) return;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L".." && !take(name, found.dwFileAttributes)) break;
  } while (FindNextFileW(search.get(), &found));
}

}  // namespace

HANDLE FindFirst(const std::wstring& pattern, WIN32_FIND_DATAW& found) {
  const HANDLE search =
      FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search != INVALID_HANDLE_VALUE || GetLastError() != ERROR_INVALID_PARAMETER) return search;
  return FindFirstFileExW(pattern.c_str(), FindExInfoStandard, &found, FindExSearchNameMatch, nullptr, 0);
}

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

std::wstring FinalPath(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle, &path[0], static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
  if (length >= path.size()) {
    path.resize(length);
    length = GetFinalPathNameByHandleW(handle, &path[0], static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
  }
  if (length > 0 && length < path.size()) return path.substr(0, length);
  // Wine answers only for a path within MAX_PATH; the object's own name ("\??\C:\...") says the
  // same for any length. Looked up, as nothing else here needs ntdll.
  using QueryObject = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  const auto query = reinterpret_cast<QueryObject>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
  struct Name {
    USHORT length, maximumLength;
    wchar_t* buffer;
  };
  std::vector<unsigned char> info(sizeof(Name) + 65536 * sizeof(wchar_t));
  ULONG got = 0;
  if (!query || query(handle, 1 /* ObjectNameInformation */, info.data(), static_cast<ULONG>(info.size()), &got) < 0) {
    return {};
  }
  const Name* name = reinterpret_cast<const Name*>(info.data());
  const std::wstring nt(name->buffer, name->length / sizeof(wchar_t));
  return nt.compare(0, 4, L"\\??\\") == 0 ? L"\\\\?\\" + nt.substr(4) : std::wstring();
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

namespace {

// The name itself, never what a marked link leads to, open for taking it away.
HANDLE OpenItself(const std::wstring& path) {
  return CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Deletes the open name. A read-only file with one name loses the attribute first. One with more
// names keeps it, for it is the other names' too: the system is asked to ignore it, and where it
// cannot (Wine), the attribute is cleared only while the name is marked and set again before the
// name goes.
bool DeleteOpened(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return false;
  FILE_DISPOSITION_INFO disposition{TRUE};
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
  }
  if (info.nNumberOfLinks > 1) {
    // FILE_DISPOSITION_INFO_EX: delete, POSIX semantics, ignore the read-only attribute.
    struct { DWORD Flags; } ex{0x1 | 0x2 | 0x10};
    if (SetFileInformationByHandle(handle, static_cast<FILE_INFO_BY_HANDLE_CLASS>(21), &ex, sizeof ex)) return true;
  }
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = (info.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY) | FILE_ATTRIBUTE_ARCHIVE;
  if (!SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic)) return false;
  const bool marked = SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
  if (info.nNumberOfLinks > 1 || !marked) {
    basic.FileAttributes = info.dwFileAttributes;
    SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
  }
  return marked;
}

// The folder's path as the system holds it, when the folder is what its parent lists under that
// name and not a link; empty otherwise.
std::wstring FolderItself(const std::wstring& folder) {
  const size_t slash = folder.find_last_of(L'\\');
  if (slash == std::wstring::npos) return {};
  std::wstring parentName = folder.substr(0, slash);
  if (!parentName.empty() && parentName.back() == L':') parentName += L'\\';  // a drive's root, not its current folder
  const FileHandle parent(CreateFileW(parentName.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  const FileHandle itself(OpenItself(folder));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!parent || !itself || !GetFileInformationByHandle(itself.get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != FILE_ATTRIBUTE_DIRECTORY) {
    return {};
  }
  const std::wstring path = FinalPath(itself.get());
  std::wstring parentPath = FinalPath(parent.get());
  if (!parentPath.empty() && parentPath.back() == L'\\') parentPath.pop_back();
  if (path.empty() || parentPath.empty() || !SamePath(path, parentPath + L'\\' + folder.substr(slash + 1))) return {};
  return path;
}

}  // namespace

bool RemoveTree(const std::wstring& given) {
  std::wstring folder = given;
  while (folder.size() > 1 && folder.back() == L'\\') folder.pop_back();
  // Every folder below is listed before any is removed; children come after their parents. Each
  // is kept with the path the system holds for it, which its children's paths must extend.
  const std::wstring top = FolderItself(folder);
  if (top.empty()) return false;
  std::vector<std::pair<std::wstring, std::wstring>> folders{{folder, top}};
  for (size_t i = 0; i < folders.size(); ++i) {
    for (const auto& [name, attributes] : FolderEntries(folders[i].first)) {
      const std::wstring path = folders[i].first + L'\\' + name;
      const std::wstring expected = folders[i].second + L'\\' + name;
      const FileHandle item(OpenItself(path));
      BY_HANDLE_FILE_INFORMATION info{};
      if (!item || !GetFileInformationByHandle(item.get(), &info)) continue;
      const bool marked = info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
      // A marked link was opened as itself; anything else must be where it is listed.
      if (!marked && !SamePath(FinalPath(item.get()), expected)) continue;
      if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !marked) {
        folders.emplace_back(path, expected);
      } else {
        DeleteOpened(item.get());
      }
    }
  }
  for (auto made = folders.rbegin(); made != folders.rend(); ++made) {
    const FileHandle item(OpenItself(made->first));
    if (item && SamePath(FinalPath(item.get()), made->second)) DeleteOpened(item.get());
  }
  return GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES;
}

}  // namespace win
