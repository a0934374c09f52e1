#pragma once
// A form: a top-level window built from a layout description among the executable's resources.
// The derived class binds its fields and handlers by name, then loads the layout.
#include "colours.h"
#include "control.h"
#include "keyboard.h"
#include "object.h"
#include "window_font.h"

#include <windows.h>

#include <win/handle.h>

#include <core/layout.h>
#include <core/scaling.h>

#include <memory>
#include <string>
#include <vector>

namespace ui {

class TApplication;
class TControl;

class TForm : public TObject {
 public:
  explicit TForm(TApplication& application);
  ~TForm() override;
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  HWND Handle() const { return handle_.get(); }
  TApplication& Application() const { return application_; }

  // First show: the controls learn that they are showing (and fill themselves), then visible,
  // drawn once. The window was placed when it was made.
  void Show();
  // Once, when the application first finds no message waiting after the show: the controls' work
  // that could wait.
  void Idle();
  // Hide, then the destruction handler; run once by the application's teardown.
  void BeforeDestruction();
  // The close command of the caption, Alt+F4 and the taskbar: the termination request.
  void Close();

  // Keys the form handles before the focused control: Tab and Shift+Tab, Alt+accelerators (keyboard.h).
  bool PreTranslateMessage(const MSG& msg) { return keyboard_.PreTranslateMessage(msg); }

  // A length of the layout (at its design resolution) on this display, as the controls are scaled.
  int Scaled(int designPixels) const { return core::ScaleValue(designPixels, scaleNumerator_, scaleDenominator_); }

  // The control of that name in the layout; nullptr when there is none.
  TControl* FindControl(const std::wstring& name) const;

  // For the controls:
  HFONT Font() const { return font_.Handle(); }
  // Names may hold letters that the window font lacks. The one font for the whole text (an edit
  // control's), or the text in runs, each in the window font or one of its height that has them.
  HFONT FontFor(HDC dc, const std::wstring& text) const { return font_.For(dc, text); }
  std::vector<TextRun> TextRuns(HDC dc, const std::wstring& text) const { return font_.Runs(dc, text); }
  // The window font on this display in the given weight (FW_NORMAL is the window's own).
  win::GdiObject CreateWindowFont(int weight) const { return font_.Create(weight); }
  // The form's colours: background, text, and whether only the scheme's colours are used.
  const FormColours& Colours() const { return colours_; }
  // Paints the form's background and the windowless controls stacked below `upTo` into `dc`,
  // whose origin is the client point `origin`: windowed controls use it to look transparent.
  void PaintBackground(HDC dc, POINT origin, const TControl* upTo) const;

 protected:
  // The derived form's fields and handlers, by the names the layout gives them. Kept as plain
  // pointers: a form binds a few, all known when it is compiled.
  template <typename Control>
  void BindField(const wchar_t* name, Control*& field) {
    fields_.push_back({name, &field, [](TControl* control, void* target) {
                         return (*static_cast<Control**>(target) = dynamic_cast<Control*>(control)) != nullptr;
                       }});
  }
  // A handler is a method of the derived form, called on this form.
  template <typename Form>
  void BindHandler(const wchar_t* name, void (Form::*handler)(TObject* Sender)) {
    handlers_.push_back({name, static_cast<Method>(handler)});
  }

  // Reads the layout resource, creates the window and its controls, then raises OnCreate.
  // Throws Exception when the layout cannot be read; nothing is shown then.
  void LoadLayout(const wchar_t* resourceName);

  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  friend class TControl;
  void ApplyFormSettings(const core::LayoutObject& object);
  void CreateWindowHandle(const std::wstring& className);
  void Paint();
  TNotifyEvent Handler(const core::LayoutProperty& p);
  static LRESULT CALLBACK StaticWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  TApplication& application_;
  win::WindowHandle handle_;
  struct FieldBinding {
    const wchar_t* name;
    void* field;  // a pointer to the derived form's Control* member
    bool (*bind)(TControl* control, void* target);  // sets the field; false when the class differs
  };
  using Method = void (TForm::*)(TObject* Sender);
  struct HandlerBinding {
    const wchar_t* name;
    Method method;
  };
  std::vector<FieldBinding> fields_;
  std::vector<HandlerBinding> handlers_;
  std::vector<std::unique_ptr<TControl>> controls_;  // in layout order: creation and stacking

  // Settings from the layout.
  std::wstring caption_;
  core::Bounds clientSize_;  // width and height only
  bool centreOnDesktop_ = false;
  POINT designPosition_{};
  std::wstring fontName_ = L"MS Sans Serif";
  int designFontHeight_ = -11;
  int designPixelsPerInch_ = 96;
  int designTextHeight_ = 13;
  TNotifyEvent onCreate_, onDestroy_;

  FormColours colours_;
  WindowFont font_;
  int scaleNumerator_ = 1, scaleDenominator_ = 1;
  bool shown_ = false;
  bool destroying_ = false;
  Keyboard keyboard_{*this, controls_};
};

}  // namespace ui
