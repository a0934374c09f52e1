#pragma once
// The drive box of the target folder chooser: owner-drawn, a picture beside each entry, each
// entry's text kept as the box's string so that automation and screen readers read what it shows.
#include "control.h"

#include <core/drive_entries.h>

#include <vector>

namespace ui {

// The drives of the machine, one entry each, read once. At the first show only the box's own
// drive is read, the entry the closed box shows; the others, which take the system a while each
// (a label, a network share), when the window is first idle, or before that when the box takes
// the focus or drops down.
class TDriveComboBox : public TControl {
 public:
  TDriveComboBox(TForm& owner, std::wstring name);
  void SetProperty(const core::LayoutProperty& p) override;
  void CreateHandle() override;
  void Showing() override;
  void Idle() override;
  bool Windowless() const override { return false; }
  LRESULT Notify(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // The box's drive: a lower-case letter, or 0 when the working directory had none at start
  // and the user has chosen none since.
  wchar_t Drive() const { return drive_; }

 private:
  void CompleteEntries();
  void FillBox();
  void DrawItem(const DRAWITEMSTRUCT& item) const;

  wchar_t drive_ = 0;
  std::vector<core::DriveEntry> entries_;  // the box's own drive alone until complete
  bool complete_ = false;
  TNotifyEvent onChange_;
};

}  // namespace ui
