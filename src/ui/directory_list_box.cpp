#include "directory_list_box.h"

#include "file_pictures.h"
#include "file_row.h"
#include "form.h"

#include <win/system.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace ui {

namespace {

// The full path that the request names, resolved against the working directory without moving it.
std::wstring FullPath(const std::wstring& request) {
  DWORD error = 0;
  std::wstring full = win::FullPathName(request, error);
  if (full.empty()) throw core::IoError(error);
  return full;
}

// Fails the request, with the system's code, for a folder that is not there or is no folder.
void CheckIsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) throw core::IoError(GetLastError());
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) throw core::IoError(ERROR_DIRECTORY);
}

// A folder among the listed names, with what its attributes say of it.
void AddIfFolder(std::vector<core::Subfolder>& subfolders, std::wstring name, DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    subfolders.push_back({std::move(name), (attributes & FILE_ATTRIBUTE_HIDDEN) != 0,
                          (attributes & FILE_ATTRIBUTE_SYSTEM) != 0});
  }
}

// The folders in the folder, one by one: for a file system or network redirector that refuses
// the batches.
std::vector<core::Subfolder> SubfoldersOneByOne(const std::wstring& path) {
  std::vector<core::Subfolder> subfolders;
  WIN32_FIND_DATAW found;
  const win::FindHandle search(win::FindFirst(path + L'*', found));
  if (!search) return subfolders;
  do {
    AddIfFolder(subfolders, found.cFileName, found.dwFileAttributes);
  } while (FindNextFileW(search.get(), &found));
  return subfolders;
}

// The folders in the folder, as the system lists them. They are read in large batches, which
// takes markedly less time than entry by entry for a folder of thousands; in the batch form that
// Vista and 7 have too (the smaller FileFullDirectoryInfo came with 8). Where the folder's file
// system refuses that form, they are read one by one. A folder that cannot be listed has none.
std::vector<core::Subfolder> Subfolders(const std::wstring& folder) {
  std::vector<core::Subfolder> subfolders;
  const std::wstring path = folder + (!folder.empty() && folder.back() == L'\\' ? L"" : L"\\");
  const win::FileHandle directory(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!directory) return subfolders;
  std::vector<LONGLONG> batch(64 * 1024 / sizeof(LONGLONG));  // aligned as the entries need
  const DWORD size = static_cast<DWORD>(batch.size() * sizeof(LONGLONG));
  FILE_INFO_BY_HANDLE_CLASS next = FileIdBothDirectoryRestartInfo;
  for (; GetFileInformationByHandleEx(directory.get(), next, batch.data(), size); next = FileIdBothDirectoryInfo) {
    for (const char* at = reinterpret_cast<const char*>(batch.data());;) {
      const auto& entry = *reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
      AddIfFolder(subfolders, std::wstring(entry.FileName, entry.FileNameLength / sizeof(wchar_t)),
                  entry.FileAttributes);
      if (entry.NextEntryOffset == 0) break;
      at += entry.NextEntryOffset;
    }
  }
  // The first batch refused for any reason but an empty folder: the class itself, by the code the
  // file system chose for it (invalid parameter, not supported, invalid function, ...).
  if (next == FileIdBothDirectoryRestartInfo && GetLastError() != ERROR_NO_MORE_FILES)
    return SubfoldersOneByOne(path);
  return subfolders;
}

// How the folder's volume treats letter case; as most volumes do when the system cannot tell.
core::VolumeCase VolumeCaseOf(const std::wstring& folder) {
  core::VolumeCase volume;
  std::wstring root(folder.size() + 2, L'\0');
  DWORD flags = 0;
  if (GetVolumePathNameW(folder.c_str(), root.data(), static_cast<DWORD>(root.size())) &&
      GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) {
    volume.preservesCase = (flags & FILE_CASE_PRESERVED_NAMES) != 0;
    volume.caseSensitive = (flags & FILE_CASE_SENSITIVE_SEARCH) != 0;
  }
  return volume;
}

}  // namespace

// ---- TDirectoryListBox ----------------------------------------------------------------------

TDirectoryListBox::TDirectoryListBox(TForm& owner, std::wstring name)
    : TControl(owner, std::move(name)), directory_(win::WorkingDirectory()) {}

void TDirectoryListBox::SetProperty(const core::LayoutProperty& p) {
  if (p.name == L"ItemHeight") {
    itemHeight_ = core::LayoutInt(p);
  } else if (p.name == L"OnChange") {
    onChange_ = Handler(p);
  } else {
    TControl::SetProperty(p);
  }
}

void TDirectoryListBox::CreateHandle() {
  CreateChild(L"ListBox",
              WS_TABSTOP | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
              WS_EX_CLIENTEDGE, L"");
}

// The entries for the working directory at start; no event: nothing has changed.
void TDirectoryListBox::Showing() { BuildEntries(); }

void TDirectoryListBox::SetDrive(wchar_t drive) {
  const std::optional<wchar_t> letter = drive ? std::optional<wchar_t>(drive) : std::nullopt;
  if (const std::optional<std::wstring> request = core::DriveRequest(letter, directory_)) OpenDirectory(*request);
}

void TDirectoryListBox::OpenDirectory(const std::wstring& folder) {
  const bool caseSensitive = list_.volume.caseSensitive;
  if (core::RequestChangesNothing(folder, directory_, caseSensitive)) return;
  const std::wstring full = FullPath(folder);
  if (core::RequestChangesNothing(full, directory_, caseSensitive)) return;
  CheckIsFolder(full);

  // A refusal leaves the working directory where the list is, and reports the system's reason.
  const auto enter = [this](const wchar_t* path) {
    if (SetCurrentDirectoryW(path)) return;
    const DWORD error = GetLastError();
    SetCurrentDirectoryW(directory_.c_str());
    throw core::IoError(error);
  };
  // Another drive is made current first, as a drive of its own: it may refuse (no medium).
  const std::optional<wchar_t> drive = core::DriveLetterOf(full);
  if (drive && drive != core::DriveLetterOf(directory_)) {
    const wchar_t bareDrive[] = {full[0], L':', L'\0'};
    enter(bareDrive);
  }
  enter(full.c_str());
  directory_ = win::WorkingDirectory();
  BuildEntries();
  Raise(onChange_);
}

void TDirectoryListBox::OpenHighlighted() {
  const LRESULT index = SendMessageW(Handle(), LB_GETCURSEL, 0, 0);
  if (index < 0 || static_cast<size_t>(index) >= list_.entries.size()) return;
  OpenDirectory(core::EntryRequest(list_, static_cast<size_t>(index)));
}

void TDirectoryListBox::BuildEntries() {
  list_ = core::BuildFolderList(directory_, Subfolders(directory_), VolumeCaseOf(directory_));

  // A folder may hold thousands: the list is filled with drawing off, its storage reserved at
  // once, and each string handed straight to the list box's own procedure (a sent message would
  // make the round through the system and our routing for each).
  DefaultProc(WM_SETREDRAW, FALSE, 0);
  if (DefaultProc(LB_GETCOUNT, 0, 0) > 0) DefaultProc(LB_RESETCONTENT, 0, 0);
  size_t characters = 0;
  for (const core::FolderEntry& entry : list_.entries) characters += entry.name.size() + 1;
  DefaultProc(LB_INITSTORAGE, list_.entries.size(), characters * sizeof(wchar_t));
  const bool lowered = core::ShowsLowerCase(list_.volume);
  for (size_t i = 0; i < list_.entries.size(); ++i) {
    const std::wstring text = lowered ? core::EntryText(list_, i) : std::wstring();
    const std::wstring& shown = lowered ? text : list_.entries[i].name;
    DefaultProc(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
  }
  // The current folder highlighted, its parent above it and its subfolders below.
  DefaultProc(LB_SETCURSEL, list_.highlighted, 0);
  DefaultProc(LB_SETTOPINDEX, list_.highlighted > 0 ? list_.highlighted - 1 : 0, 0);
  DefaultProc(WM_SETREDRAW, TRUE, 0);
  RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

void TDirectoryListBox::DrawItem(const DRAWITEMSTRUCT& item) const {
  if (item.itemID >= list_.entries.size()) return DrawRow(item, Owner(), {}, nullptr, kNoPicture);
  const core::FolderEntry& entry = list_.entries[item.itemID];
  const std::wstring text = core::EntryText(list_, item.itemID);
  const RowLayout layout{item.rcItem.left + Owner().Scaled(2 + 8 * entry.indent),
                         Owner().Scaled(kPictureSize), Owner().Scaled(4)};
  DrawRow(item, Owner(), layout, &text,
          [&entry](HDC dc, int left, int top, int size) { DrawFolderPicture(dc, entry.kind, left, top, size); });
}

LRESULT TDirectoryListBox::Notify(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_MEASUREITEM:
      reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = Owner().Scaled(itemHeight_);
      return TRUE;
    case WM_DRAWITEM:
      DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wParam) == LBN_DBLCLK) OpenHighlighted();
      return 0;
  }
  return 0;
}

LRESULT TDirectoryListBox::ControlProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_KEYDOWN && wParam == VK_RETURN) {
    OpenHighlighted();
    return 0;
  }
  if (msg == WM_CHAR && wParam == L'\r') return 0;  // Enter has opened the entry; nothing to search for
  return DefaultProc(msg, wParam, lParam);
}

}  // namespace ui
