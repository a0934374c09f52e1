/*
 * Turns a class name from a layout into a new control, by way of a table pairing each name with a
 * function that builds that type.
 */
#include "control_classes.h"

#include "directory_list_box.h"
#include "drive_combo_box.h"
#include "edit.h"
#include "image.h"
#include "label.h"
#include "speed_button.h"

namespace ui {

namespace {

// A constructor has no address to put in a table; each instantiation of this wraps one behind the
// same signature.
template <typename Control>
std::unique_ptr<TControl> Make(TForm& owner, const std::wstring& name) {
  return std::make_unique<Control>(owner, name);
}

// The classes a layout may name: a constant table, searched in turn (a handful of entries).
constexpr struct {
  const wchar_t* name;
  std::unique_ptr<TControl> (*make)(TForm&, const std::wstring&);
} kControlClasses[] = {
    {L"TImage", Make<TImage>},
    {L"TLabel", Make<TLabel>},
    {L"TSpeedButton", Make<TSpeedButton>},
    {L"TEdit", Make<TEdit>},
    {L"TDirectoryListBox", Make<TDirectoryListBox>},
    {L"TDriveComboBox", Make<TDriveComboBox>},
};

}  // namespace

// The name must match exactly, case included. The control comes back merely constructed: its
// settings and native window are still to follow.
std::unique_ptr<TControl> CreateControl(const std::wstring& className, TForm& owner, const std::wstring& name) {
  for (const auto& controlClass : kControlClasses)
    if (className == controlClass.name) return controlClass.make(owner, name);
  return nullptr;
}

}  // namespace ui
