#pragma once
// The controls a layout can name. Each is created by the form from its layout entry: settings
// first, then its native window (windowed controls), then Loaded(); Showing() at the first show,
// Idle() once the shown window is first idle.
#include "classes.h"
#include "win32.h"

#include <core/layout.h>
#include <core/scaling.h>

#include <memory>
#include <string>
#include <vector>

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

// A picture stretched over its bounds, rows and columns repeated, never blended.
class TImage : public TControl {
 public:
  using TControl::TControl;
  void SetProperty(const core::LayoutProperty& p) override;
  void Paint(HDC dc) const override;  // nothing when the form keeps to the scheme's colours
  bool Obscures(COLORREF text) const override;

 private:
  std::vector<unsigned char> bitmap_;  // the BMP file's bytes
  const BITMAPINFO* info_ = nullptr;
  const void* bits_ = nullptr;
  bool stretch_ = false;
};

// Static text on one line, sized to its text, drawing no background of its own.
class TLabel : public TControl {
 public:
  using TControl::TControl;
  void SetProperty(const core::LayoutProperty& p) override;
  core::TextWidth WidthOfText() override;
  void Loaded() override;
  void Paint(HDC dc) const override;
  const std::wstring& Caption() const { return caption_; }

 private:
  HFONT Font() const;
  void MakeFont();
  SIZE TextExtent() const;
  std::wstring caption_;
  bool parentFont_ = true;
  bool bold_ = false;
  bool transparent_ = false;
  win::GdiObject ownFont_;
  int overstrike_ = 0;  // pixels the text is drawn again to the right, to embolden it
};

// A flat push button that never takes the keyboard focus. It is a real button window, so that
// screen readers and UI automation see a push button named by its caption, but it paints and
// tracks the mouse itself.
class TSpeedButton : public TControl {
 public:
  using TControl::TControl;
  void SetProperty(const core::LayoutProperty& p) override;
  void CreateHandle() override;
  bool Windowless() const override { return false; }
  LRESULT Notify(UINT msg, WPARAM wParam, LPARAM lParam) override;

  const std::wstring& Caption() const { return caption_; }
  // The letter after "&", upper case; 0 when there is none.
  wchar_t Accelerator() const;
  void Click();

 protected:
  LRESULT ControlProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void PaintButton(HDC dc) const;
  void SetState(bool hot, bool down);
  bool PointerInside(LPARAM lParam) const;
  // Asks to be told when the pointer leaves; false when it is no longer over the button. Wine
  // watches nothing when the pointer has moved on before the move that brought it here is
  // handled, and then no WM_MOUSELEAVE would come to take the frame away.
  bool WatchLeave() const;

  std::wstring caption_;
  bool flat_ = false;
  TNotifyEvent onClick_;
  bool hot_ = false;      // the pointer is over the button
  bool tracking_ = false; // the left button went down on it and is still held
  bool down_ = false;     // held with the pointer over it: drawn pressed
};

// A single-line edit field.
class TEdit : public TControl {
 public:
  using TControl::TControl;
  void SetProperty(const core::LayoutProperty& p) override;
  void CreateHandle() override;
  bool Windowless() const override { return false; }
  LRESULT Notify(UINT msg, WPARAM wParam, LPARAM lParam) override;

  void Loaded() override;
  // As every dialog's edit: the whole text selected, so that what is typed replaces it.
  void EnteredByKeyboard() override;

  std::wstring Text() const;
  void SetText(const std::wstring& text);
  void SetFocus();

 protected:
  LRESULT ControlProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  std::wstring text_;
  std::wstring labelledBy_;      // the label whose caption names the field for screen readers
  std::wstring accessibleName_;  // its caption, given to the accessibility service when first asked
};

// A colour of the layout: one of the colour scheme's, read where it is used so that a change of
// scheme is followed, or a fixed one.
struct TColor {
  int systemIndex = -1;  // COLOR_BTNFACE, ...; -1 for a fixed colour
  COLORREF fixed = 0;
  COLORREF Get() const { return systemIndex >= 0 ? GetSysColor(systemIndex) : fixed; }
};

// A colour setting: a system colour's name (clBtnFace, ...) or $BBGGRR.
TColor LayoutColor(const core::LayoutProperty& p);

}  // namespace ui
