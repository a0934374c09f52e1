#include "folder_removal.h"

#include "folders.h"
#include "handle.h"

#include <algorithm>

namespace win {

namespace {

// Opens `name` in the open folder `parent`, as itself (never what a marked link leads to): the
// name is looked up in that very folder, whatever happens to the path that led to it.
HANDLE OpenChild(HANDLE parent, const std::wstring& name, ACCESS_MASK access) {
  struct UnicodeString {
    USHORT length, maximumLength;
    const wchar_t* buffer;
  } unicode{static_cast<USHORT>(name.size() * sizeof(wchar_t)), static_cast<USHORT>(name.size() * sizeof(wchar_t)),
            name.c_str()};
  struct ObjectAttributes {
    ULONG length;
    HANDLE root;
    UnicodeString* name;
    ULONG attributes;
    void* descriptor;
    void* quality;
  } attributes{sizeof(ObjectAttributes), parent, &unicode, 0x40 /* OBJ_CASE_INSENSITIVE */, nullptr, nullptr};
  struct IoStatus {
    ULONG_PTR status, information;
  } io{};
  using CreateFile = LONG(WINAPI*)(HANDLE*, ACCESS_MASK, ObjectAttributes*, IoStatus*, LARGE_INTEGER*, ULONG, ULONG,
                                   ULONG, ULONG, void*, ULONG);
  const auto create = reinterpret_cast<CreateFile>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtCreateFile")));
  HANDLE handle = nullptr;
  // FILE_OPEN; FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT | FILE_OPEN_REPARSE_POINT.
  if (!create || create(&handle, access | SYNCHRONIZE, &attributes, &io, nullptr, 0,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 1, 0x20 | 0x4000 | 0x200000, nullptr,
                        0) < 0) {
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

constexpr ACCESS_MASK kTaking = DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;

}  // namespace

std::vector<Listed> ListOpen(HANDLE folder) {
  std::vector<Listed> listed;
  std::vector<unsigned char> buffer(64 * 1024);
  auto kind = FileIdBothDirectoryRestartInfo;
  while (GetFileInformationByHandleEx(folder, kind, buffer.data(), static_cast<DWORD>(buffer.size()))) {
    kind = FileIdBothDirectoryInfo;
    for (size_t at = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + at);
      const std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") {
        listed.push_back({name, entry->FileAttributes, static_cast<uint64_t>(entry->FileId.QuadPart)});
      }
      if (!entry->NextEntryOffset) break;
      at += entry->NextEntryOffset;
    }
  }
  return listed;
}

bool IsListed(HANDLE item, HANDLE folder, const Listed& listed) {
  BY_HANDLE_FILE_INFORMATION itemInfo{}, folderInfo{};
  return GetFileInformationByHandle(item, &itemInfo) && GetFileInformationByHandle(folder, &folderInfo) &&
         itemInfo.dwVolumeSerialNumber == folderInfo.dwVolumeSerialNumber &&
         ((uint64_t{itemInfo.nFileIndexHigh} << 32) | itemInfo.nFileIndexLow) == listed.id;
}

bool IsItself(HANDLE item, const std::wstring& expected, HANDLE folder, const Listed& listed) {
  const std::wstring path = FinalPath(item);
  if (!path.empty() && !expected.empty()) return SamePath(path, expected);
  return IsListed(item, folder, listed);
}

namespace {

// The folder open as itself for taking it away, with the path the system holds for it, when it is
// what its parent lists under that name and not a link; an invalid handle otherwise.
FileHandle FolderItself(const std::wstring& folder, std::wstring& final) {
  const size_t slash = folder.find_last_of(L'\\');
  if (slash == std::wstring::npos) return FileHandle();
  std::wstring parentName = folder.substr(0, slash);
  if (!parentName.empty() && parentName.back() == L':') parentName += L'\\';  // a drive's root, not its current folder
  const FileHandle parent(CreateFileW(parentName.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!parent) return FileHandle();
  const std::wstring name = folder.substr(slash + 1);
  FileHandle itself(OpenChild(parent.get(), name, kTaking));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!itself || !GetFileInformationByHandle(itself.get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != FILE_ATTRIBUTE_DIRECTORY) {
    return FileHandle();
  }
  std::wstring parentPath = FinalPath(parent.get());
  if (!parentPath.empty() && parentPath.back() == L'\\') parentPath.pop_back();
  final = FinalPath(itself.get());
  if (!final.empty() && !parentPath.empty()) {
    if (!SamePath(final, parentPath + L'\\' + name)) return FileHandle();
  } else {
    // Where the system names no path, the parent must list this very folder under the name.
    const std::vector<Listed> entries = ListOpen(parent.get());
    const auto listed = std::find_if(entries.begin(), entries.end(), [&](const Listed& entry) {
      return SamePath(entry.name, name);
    });
    if (listed == entries.end() || !IsListed(itself.get(), parent.get(), *listed)) return FileHandle();
    final.clear();
  }
  return itself;
}

}  // namespace

bool RemoveTree(const std::wstring& given) {
  std::wstring folder = given;
  while (folder.size() > 1 && folder.back() == L'\\') folder.pop_back();
  // Every folder below is listed, through its own handle, before any is removed; children come
  // after their parents, each opened in its parent's handle and kept open with the path the
  // system holds for it (empty where it names none), which its children's paths must extend.
  std::wstring topPath;
  FileHandle top = FolderItself(folder, topPath);
  if (!top) return false;
  struct Level {
    FileHandle handle;
    std::wstring final;
  };
  std::vector<Level> folders;
  folders.push_back({std::move(top), topPath});
  for (size_t i = 0; i < folders.size(); ++i) {
    for (const Listed& entry : ListOpen(folders[i].handle.get())) {
      FileHandle item(OpenChild(folders[i].handle.get(), entry.name, kTaking));
      BY_HANDLE_FILE_INFORMATION info{};
      if (!item || !GetFileInformationByHandle(item.get(), &info)) continue;
      const bool marked = info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
      const std::wstring expected = folders[i].final.empty() ? std::wstring() : folders[i].final + L'\\' + entry.name;
      // A marked link was opened as itself; anything else must be what the folder lists.
      if (!marked && !IsItself(item.get(), expected, folders[i].handle.get(), entry)) continue;
      if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !marked) {
        folders.push_back({std::move(item), expected});
      } else {
        DeleteOpened(item.get());
      }
    }
  }
  // Deepest first: a folder goes once its handle closes, before its parent is taken.
  for (auto made = folders.rbegin(); made != folders.rend(); ++made) {
    DeleteOpened(made->handle.get());
    made->handle.reset();
  }
  return GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES;
}

}  // namespace win
