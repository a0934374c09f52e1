#pragma once
// The folder list of the target folder chooser: owner-drawn, a picture beside each entry, each
// entry's text kept as the list's string so that automation and screen readers read what it shows.
#include "control.h"

#include <core/folder_entries.h>
#include <core/io_error.h>

#include <string>

namespace ui {

// The folders from the root down to the current folder, then its subfolders. The current folder
// is always the process working directory: the list changes it only by making a folder the
// working directory and reading the working directory back.
//
// A request that fails throws core::IoError with the system's error code and changes nothing:
// not the current folder, not the entries, not the working directory, and raises no event.
class TDirectoryListBox : public TControl {
 public:
  TDirectoryListBox(TForm& owner, std::wstring name);
  void SetProperty(const core::LayoutProperty& p) override;
  void CreateHandle() override;
  void Showing() override;
  bool Windowless() const override { return false; }
  LRESULT Notify(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // The current folder exactly as the system reports it: "C:\", "C:\KITS", "\\server\share".
  const std::wstring& Directory() const { return directory_; }

  // Moves to the folder that the system keeps as current on the drive (a lower- or upper-case
  // letter). Nothing happens for the current folder's own drive, or for 0 (no drive).
  void SetDrive(wchar_t drive);

  // Makes the folder (full, or relative to the current one) the current folder, rebuilds the
  // entries and raises OnChange once. An empty request or the current folder does nothing.
  void OpenDirectory(const std::wstring& folder);

 protected:
  LRESULT ControlProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void OpenHighlighted();
  void BuildEntries();
  void DrawItem(const DRAWITEMSTRUCT& item) const;

  std::wstring directory_;
  core::FolderList list_;  // what the entries show; built at the first show
  int itemHeight_ = 16;
  TNotifyEvent onChange_;
};

}  // namespace ui
