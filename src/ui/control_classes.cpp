#include "control_classes.h"

#include "controls.h"
#include "file_controls.h"

#include <functional>
#include <map>
#include <type_traits>

namespace ui {

std::unique_ptr<TControl> CreateControl(const std::wstring& className, TForm& owner, const std::wstring& name) {
  using Factory = std::function<std::unique_ptr<TControl>(TForm&, const std::wstring&)>;
  const auto make = [](auto* tag) -> Factory {
    using T = std::remove_pointer_t<decltype(tag)>;
    return [](TForm& owner, const std::wstring& name) { return std::make_unique<T>(owner, name); };
  };
  static const std::map<std::wstring, Factory> factories = {
      {L"TImage", make(static_cast<TImage*>(nullptr))},
      {L"TLabel", make(static_cast<TLabel*>(nullptr))},
      {L"TSpeedButton", make(static_cast<TSpeedButton*>(nullptr))},
      {L"TEdit", make(static_cast<TEdit*>(nullptr))},
      {L"TDirectoryListBox", make(static_cast<TDirectoryListBox*>(nullptr))},
      {L"TDriveComboBox", make(static_cast<TDriveComboBox*>(nullptr))},
  };
  const auto found = factories.find(className);
  return found == factories.end() ? nullptr : found->second(owner, name);
}

}  // namespace ui
