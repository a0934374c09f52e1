#include "file_controls.h"

#include "file_pictures.h"
#include "form.h"

#include <winnetwk.h>

#include <win/system.h>

#include <algorithm>
#include <optional>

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

// The folders in the folder, as the system lists them. They are read in large batches, which
// takes markedly less time than entry by entry for a folder of thousands; in the batch form that
// Vista and 7 have too (the smaller FileFullDirectoryInfo came with 8). A folder that cannot be
// listed has none.
std::vector<core::Subfolder> Subfolders(const std::wstring& folder) {
  std::vector<core::Subfolder> subfolders;
  const std::wstring path = folder + (!folder.empty() && folder.back() == L'\\' ? L"" : L"\\");
  const win::FileHandle directory(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!directory) return subfolders;
  std::vector<LONGLONG> batch(64 * 1024 / sizeof(LONGLONG));  // aligned as the entries need
  const DWORD size = static_cast<DWORD>(batch.size() * sizeof(LONGLONG));
  for (FILE_INFO_BY_HANDLE_CLASS next = FileIdBothDirectoryRestartInfo;
       GetFileInformationByHandleEx(directory.get(), next, batch.data(), size); next = FileIdBothDirectoryInfo) {
    for (const char* at = reinterpret_cast<const char*>(batch.data());;) {
      const auto& entry = *reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
      if (entry.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        subfolders.push_back({std::wstring(entry.FileName, entry.FileNameLength / sizeof(wchar_t)),
                              (entry.FileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0,
                              (entry.FileAttributes & FILE_ATTRIBUTE_SYSTEM) != 0});
      }
      if (entry.NextEntryOffset == 0) break;
      at += entry.NextEntryOffset;
    }
  }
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

// Where a row's picture and text go, in pixels on this display.
struct RowLayout {
  int pictureLeft;
  int pictureSize;
  int gap;  // between picture and text
};

// An entry's row: background, picture, text and focus, in the colours of its state. Without a
// text (no entry: the closed drive box without a drive) only the background and focus. Letters
// that the window font lacks are drawn in a face that has them.
template <typename DrawPicture>
void DrawRow(const DRAWITEMSTRUCT& item, const TForm& form, const RowLayout& layout, const std::wstring* text,
             DrawPicture drawPicture) {
  const HDC dc = item.hDC;
  const RECT& row = item.rcItem;
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  win::SavedDC saved(dc);
  IntersectClipRect(dc, row.left, row.top, row.right, row.bottom);
  FillRect(dc, &row, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  if (text) {
    drawPicture(dc, layout.pictureLeft, row.top + (row.bottom - row.top - layout.pictureSize) / 2,
                layout.pictureSize);
    const RECT textRect{layout.pictureLeft + layout.pictureSize + layout.gap, row.top, row.right, row.bottom};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    DrawRuns(dc, form.Font(), *text, form.TextRuns(dc, *text), textRect);
  }
  if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &row);
}

constexpr auto kNoPicture = [](HDC, int, int, int) {};

// Turns the system's "insert a disk" prompt off for the scope, then back to what it was.
class NoMediumPrompt {
 public:
  NoMediumPrompt() : previous_(SetErrorMode(SEM_FAILCRITICALERRORS)) {
    SetErrorMode(previous_ | SEM_FAILCRITICALERRORS);
  }
  ~NoMediumPrompt() { SetErrorMode(previous_); }
  NoMediumPrompt(const NoMediumPrompt&) = delete;
  NoMediumPrompt& operator=(const NoMediumPrompt&) = delete;

 private:
  UINT previous_;
};

std::optional<std::wstring> VolumeLabel(const wchar_t* root) {
  const NoMediumPrompt quiet;
  wchar_t label[MAX_PATH + 1] = L"";
  if (!GetVolumeInformationW(root, label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0)) return std::nullopt;
  return std::wstring(label);
}

// What the system answers about network drives' connections. MPR, which answers, is no DLL that
// Windows always takes from System32, so it is loaded from there at the first network drive.
class NetworkConnections {
 public:
  // WNetGetConnectionW's result code for the drive and the name it gave.
  std::pair<DWORD, std::wstring> Ask(wchar_t letter) {
    if (!loadTried_) {
      loadTried_ = true;
      mpr_ = LoadSystemLibrary(L"mpr.dll");
      get_ = mpr_ ? reinterpret_cast<decltype(&WNetGetConnectionW)>(
                        reinterpret_cast<void*>(GetProcAddress(mpr_.get(), "WNetGetConnectionW")))
                  : nullptr;
    }
    if (!get_) return {ERROR_NO_NETWORK, L""};
    const wchar_t local[] = {letter, L':', L'\0'};
    std::wstring name(MAX_PATH, L'\0');
    DWORD size = static_cast<DWORD>(name.size());
    DWORD result = get_(local, name.data(), &size);
    if (result == ERROR_MORE_DATA) {
      name.resize(size);
      result = get_(local, name.data(), &size);
    }
    name.resize(std::wcslen(name.c_str()));
    return {result, name};
  }

 private:
  bool loadTried_ = false;
  win::LibraryHandle mpr_;
  decltype(&WNetGetConnectionW) get_ = nullptr;
};

// The drive's entry as the system describes it; none for a letter the box does not list.
std::optional<core::DriveEntry> ReadDrive(wchar_t letter, NetworkConnections& connections) {
  const wchar_t root[] = {letter, L':', L'\\', L'\0'};
  core::DriveInfo drive;
  drive.letter = letter;
  drive.type = core::DriveTypeFromCode(GetDriveTypeW(root));
  if (!core::IsListed(drive.type)) return std::nullopt;
  if (drive.type == core::DriveType::network) {
    const auto [result, name] = connections.Ask(letter);
    core::TakeConnectionAnswer(drive, result, name);
  }
  // Never for a removable drive (its medium is not touched) nor for a dead share.
  if (core::NeedsLabel(drive)) drive.label = VolumeLabel(root);
  return core::MakeDriveEntry(drive);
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

// ---- TDriveComboBox -------------------------------------------------------------------------

TDriveComboBox::TDriveComboBox(TForm& owner, std::wstring name) : TControl(owner, std::move(name)) {
  if (const std::optional<wchar_t> letter = core::DriveLetterOf(win::WorkingDirectory())) drive_ = *letter;
}

void TDriveComboBox::SetProperty(const core::LayoutProperty& p) {
  if (p.name == L"OnChange") {
    onChange_ = Handler(p);
  } else {
    TControl::SetProperty(p);
  }
}

void TDriveComboBox::CreateHandle() {
  CreateChild(L"ComboBox", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 0,
              L"", bounds_.height * 12);
}

// At the first show the box takes its drive and says so. Its entry is all the closed box shows.
void TDriveComboBox::Showing() {
  NetworkConnections connections;
  if (drive_)
    if (const std::optional<core::DriveEntry> own = ReadDrive(drive_, connections)) entries_.push_back(*own);
  FillBox();
  Raise(onChange_);
}

void TDriveComboBox::Idle() { CompleteEntries(); }

void TDriveComboBox::CompleteEntries() {
  if (complete_) return;
  complete_ = true;
  const DWORD present = GetLogicalDrives();
  NetworkConnections connections;
  std::vector<core::DriveEntry> entries;
  for (wchar_t letter = L'a'; letter <= L'z'; ++letter) {
    if (!(present & (1u << (letter - L'a')))) continue;
    if (!entries_.empty() && entries_.front().letter == letter) {
      entries.push_back(entries_.front());  // the box's own, read at the show
    } else if (const std::optional<core::DriveEntry> entry = ReadDrive(letter, connections)) {
      entries.push_back(*entry);
    }
  }
  entries_ = std::move(entries);
  FillBox();

  // The drop-down list as wide as its widest entry, so that labels and share names show whole.
  win::WindowDC dc(Handle());
  int widest = 0;
  for (const core::DriveEntry& entry : entries_)
    widest = std::max(widest, RunsWidth(dc, entry.text, Owner().TextRuns(dc, entry.text)));
  const int margins = Owner().Scaled(2 + kPictureSize + 4 + 4) + GetSystemMetrics(SM_CXVSCROLL);
  SendMessageW(Handle(), CB_SETDROPPEDWIDTH, std::max(bounds_.width, widest + margins), 0);
}

// The entries as the box's strings, its own drive's selected.
void TDriveComboBox::FillBox() {
  // An empty box is not emptied again: that would redraw it and its list's scroll bar for nothing.
  if (SendMessageW(Handle(), CB_GETCOUNT, 0, 0) > 0) SendMessageW(Handle(), CB_RESETCONTENT, 0, 0);
  for (const core::DriveEntry& entry : entries_)
    SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.text.c_str()));
  const auto own = std::find_if(entries_.begin(), entries_.end(),
                                [this](const core::DriveEntry& entry) { return entry.letter == drive_; });
  SendMessageW(Handle(), CB_SETCURSEL, own == entries_.end() ? -1 : own - entries_.begin(), 0);
}

void TDriveComboBox::DrawItem(const DRAWITEMSTRUCT& item) const {
  if (item.itemID >= entries_.size()) return DrawRow(item, Owner(), {}, nullptr, kNoPicture);
  const core::DriveEntry& entry = entries_[item.itemID];
  const RowLayout layout{item.rcItem.left + Owner().Scaled(2), Owner().Scaled(kPictureSize),
                         Owner().Scaled(4)};
  DrawRow(item, Owner(), layout, &entry.text,
          [&entry](HDC dc, int left, int top, int size) { DrawDrivePicture(dc, entry.picture, left, top, size); });
}

LRESULT TDriveComboBox::Notify(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      // The closed box's own field (item -1) fills the layout's height less the frame.
      item->itemHeight = item->itemID == static_cast<UINT>(-1) ? bounds_.height - 6
                                                                : Owner().Scaled(kPictureSize);
      return TRUE;
    }
    case WM_DRAWITEM:
      DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_COMMAND:
      // Before the user can see or choose another drive's entry.
      if (HIWORD(wParam) == CBN_SETFOCUS || HIWORD(wParam) == CBN_DROPDOWN) CompleteEntries();
      // A selection by mouse or keyboard; the event only when it takes another drive.
      if (HIWORD(wParam) == CBN_SELCHANGE) {
        const LRESULT index = SendMessageW(Handle(), CB_GETCURSEL, 0, 0);
        if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return 0;
        if (entries_[index].letter == drive_) return 0;
        drive_ = entries_[index].letter;
        Raise(onChange_);
      }
      return 0;
  }
  return 0;
}

}  // namespace ui
