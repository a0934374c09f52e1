#pragma once
// The folder list and the drive box of the target folder chooser.
#include "controls.h"

#include <string>

namespace ui {

// The folders from the root down to the current folder, then its subfolders. The current folder
// is always the process working directory.
class TDirectoryListBox : public TControl {
 public:
  TDirectoryListBox(TForm& owner, std::wstring name);
  void SetProperty(const core::LayoutProperty& p) override;
  void CreateHandle() override;
  void Showing() override;
  bool Windowless() const override { return false; }
  LRESULT Notify(UINT msg, WPARAM wParam, LPARAM lParam) override;

  const std::wstring& Directory() const { return directory_; }

 protected:
  LRESULT ControlProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void BuildEntries();

  std::wstring directory_;
  int itemHeight_ = 16;
  TNotifyEvent onChange_;
};

// The drives of the machine, one entry each.
class TDriveComboBox : public TControl {
 public:
  TDriveComboBox(TForm& owner, std::wstring name);
  void SetProperty(const core::LayoutProperty& p) override;
  void CreateHandle() override;
  void Showing() override;
  bool Windowless() const override { return false; }
  LRESULT Notify(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // The box's drive: a lower-case letter, or 0 when the working directory has none.
  wchar_t Drive() const { return drive_; }

 private:
  wchar_t drive_ = 0;
  TNotifyEvent onChange_;
};

}  // namespace ui
