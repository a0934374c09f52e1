#pragma once
// The control classes a window layout can name: the one place that knows them all.
#include <memory>
#include <string>

namespace ui {

class TControl;
class TForm;

// Creates a control of the named class; nullptr when the layer has no such class.
std::unique_ptr<TControl> CreateControl(const std::wstring& className, TForm& owner,
                                        const std::wstring& name);

}  // namespace ui
