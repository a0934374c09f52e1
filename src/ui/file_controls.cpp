#include "file_controls.h"

#include "form.h"

#include <vector>

namespace ui {

namespace {
std::wstring CurrentDirectory() {
  std::vector<wchar_t> buffer(GetCurrentDirectoryW(0, nullptr) + 1);
  const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
  return std::wstring(buffer.data(), length < buffer.size() ? length : 0);
}
}  // namespace

// ---- TDirectoryListBox ----------------------------------------------------------------------

TDirectoryListBox::TDirectoryListBox(TForm& owner, std::wstring name)
    : TControl(owner, std::move(name)), directory_(CurrentDirectory()) {}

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

void TDirectoryListBox::Showing() { BuildEntries(); }

void TDirectoryListBox::BuildEntries() {
  SendMessageW(Handle(), LB_RESETCONTENT, 0, 0);
  SendMessageW(Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(directory_.c_str()));
  SendMessageW(Handle(), LB_SETCURSEL, 0, 0);
}

LRESULT TDirectoryListBox::Notify(UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_MEASUREITEM) {
    reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = itemHeight_;
    return TRUE;
  }
  if (msg == WM_DRAWITEM) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (item->itemID == static_cast<UINT>(-1)) return TRUE;
    const bool selected = item->itemState & ODS_SELECTED;
    FillRect(item->hDC, &item->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    std::wstring text(SendMessageW(Handle(), LB_GETTEXTLEN, item->itemID, 0) + 1, L'\0');
    text.resize(SendMessageW(Handle(), LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(text.data())));
    SetBkMode(item->hDC, TRANSPARENT);
    SetTextColor(item->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT r = item->rcItem;
    r.left += 2;
    DrawTextW(item->hDC, text.c_str(), static_cast<int>(text.size()), &r,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (item->itemState & ODS_FOCUS) DrawFocusRect(item->hDC, &item->rcItem);
    return TRUE;
  }
  return 0;
}

LRESULT TDirectoryListBox::ControlProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefaultProc(msg, wParam, lParam);
}

// ---- TDriveComboBox -------------------------------------------------------------------------

TDriveComboBox::TDriveComboBox(TForm& owner, std::wstring name) : TControl(owner, std::move(name)) {
  const std::wstring directory = CurrentDirectory();
  if (!directory.empty() && directory[0] != L'\\') drive_ = static_cast<wchar_t>(towlower(directory[0]));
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

void TDriveComboBox::Showing() { Raise(onChange_); }

LRESULT TDriveComboBox::Notify(UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_MEASUREITEM) {
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    // The closed box's own field (item -1) fills the layout's height less the frame.
    item->itemHeight = item->itemID == static_cast<UINT>(-1) ? bounds_.height - 6 : 16;
    return TRUE;
  }
  return 0;
}

}  // namespace ui
