#include "drive_combo_box.h"

#include "file_pictures.h"
#include "file_row.h"
#include "form.h"
#include "system_library.h"

#include <winnetwk.h>

#include <win/system.h>

#include <algorithm>
#include <cwchar>
#include <optional>
#include <utility>

namespace ui {

namespace {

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
