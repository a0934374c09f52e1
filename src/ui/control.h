#pragma once
// The base of the controls a layout can name. Each is created by the form from its layout entry:
// settings first, then its native window (windowed controls), then Loaded(); Showing() at the
// first show, Idle() once the shown window is first idle.
#include "object.h"

#include <windows.h>

#include <core/layout.h>
#include <core/scaling.h>
#include <win/handle.h>

#include <string>

namespace ui {

class TForm;

class TControl : public TObject {
 public:
  TControl(TForm& owner, std::wstring name);
  ~TControl() override;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  const std::wstring& Name() const { return name_; }
  TForm& Owner() const { return owner_; }
  // Position and size in the form's client area, on this display.
  const core::Bounds& Bounds() const { return bounds_; }
  HWND Handle() const { return handle_.get(); }
  int TabOrder() const { return tabOrder_; }
  bool TabStop() const { return tabOrder_ >= 0 && Handle(); }

  // Layout stages, driven by the form.
  virtual void SetProperty(const core::LayoutProperty& p);  // throws on an unknown setting
  void ScaleBy(int numerator, int denominator);
  virtual void CreateHandle() {}
  // A control sized to its text: the text's width in its font and the width the layout gives it;
  // the form scales a layout for a stand-in face by them. Before scaling; {0, 0} for others.
  virtual core::TextWidth WidthOfText() { return {}; }
  virtual void Loaded() {}
  virtual void Showing() {}
  // Once, when the shown window is first idle (drawn, no message waiting): for what can wait.
  virtual void Idle() {}
  // The keyboard has moved the focus here (Tab, Shift+Tab), not a click.
  virtual void EnteredByKeyboard() {}

  // Windowless controls draw themselves onto the form.
  virtual bool Windowless() const { return true; }
  virtual void Paint(HDC) const {}
  // Whether text of that colour would not stand out from what the control draws (a picture).
  virtual bool Obscures(COLORREF) const { return false; }

  // Notifications the form passes on: WM_COMMAND, WM_DRAWITEM, WM_MEASUREITEM.
  virtual LRESULT Notify(UINT msg, WPARAM wParam, LPARAM lParam);

  int Id() const { return id_; }
  void SetId(int id) { id_ = id; }

 protected:
  // Makes the control's native window at its bounds and routes its messages to ControlProc.
  void CreateChild(const wchar_t* className, DWORD style, DWORD exStyle, const std::wstring& text,
                   int height = -1);
  virtual LRESULT ControlProc(UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam);
  // Resolves "OnX = HandlerName" against the form's bound handlers.
  TNotifyEvent Handler(const core::LayoutProperty& p) const;
  // Raises an event through the application, which shows what the handler throws.
  void Raise(const TNotifyEvent& event);
  [[noreturn]] void UnknownSetting(const core::LayoutProperty& p) const;

  core::Bounds design_;  // as the layout gives them
  core::Bounds bounds_;

 private:
  static LRESULT CALLBACK StaticControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  TForm& owner_;
  std::wstring name_;
  int tabOrder_ = -1;
  int id_ = 0;
  win::WindowHandle handle_;
  WNDPROC originalProc_ = nullptr;
};

}  // namespace ui
