/*
 * Turns a layout resource into a live window and then routes that window's messages. LoadLayout
 * parses the resource, applies the form's settings, makes the font, binds the controls and settles
 * the scale before it creates any window, so fields and handlers must be bound before it is
 * called. Messages enter through StaticWindowProc, which finds the form in the window's user data,
 * and WindowProc passes notifications on to the control with the matching id. The order of
 * controls_ decides ids, creation and painting.
 */
#include "form.h"

#include "application.h"
#include "buffered_paint.h"
#include "control_classes.h"
#include "exceptions.h"

#include <core/letter_case.h>
#include <core/text_conversion.h>
#include <core/texts.h>
#include <win/system.h>

#include <algorithm>
#include <utility>

namespace ui {

TForm::TForm(TApplication& application) : application_(application) {}

// The window goes first, while everything its procedure may touch still exists; its controls'
// windows go with it.
TForm::~TForm() {
  handle_.reset();
  // Cleared by hand because font_ and keyboard_ are declared after controls_ and would otherwise
  // be destroyed while the controls still exist.
  controls_.clear();
}

// Failures here are start-up failures: the layout's own errors (core::LayoutError) and those of the
// system go to the program's entry, which reports them and ends.
void TForm::LoadLayout(const wchar_t* resourceName) {
  const std::wstring resource = resourceName;
  HRSRC found = FindResourceW(application_.Instance(), resourceName, MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  HGLOBAL loaded = found ? LoadResource(application_.Instance(), found) : nullptr;
  // A failed step hands null to the next, so the one check below covers all three. The resource's
  // memory stays mapped with the module and needs no release.
  const char* data = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  if (!data) throw core::LayoutError(core::AsciiText(resource) + " is missing");

  const core::Layout layout =
      core::ParseLayout(std::string_view(data, SizeofResource(application_.Instance(), found)));
  // The class name becomes the window class's name too, so the layout and its resource must agree
  // on it.
  if (!core::EqualIgnoringCase(layout.form.className, resource)) throw core::LayoutError("it describes another window class");
  ApplyFormSettings(layout.form);
  // Needs the form's settings applied first: four of them are its arguments.
  const bool standIn = font_.Make(fontName_, designFontHeight_, designPixelsPerInch_, designTextHeight_);

  for (const core::LayoutObject& object : layout.controls) {
    std::unique_ptr<TControl> control = CreateControl(object.className, *this, object.name);
    const auto field = std::find_if(fields_.begin(), fields_.end(),
                                    [&](const FieldBinding& f) { return object.name == f.name; });
    // The order matters: the end iterator must be ruled out before bind is called through it. A
    // successful bind has already stored the control's address in the derived form's field, and
    // moving the unique_ptr into controls_ keeps that address.
    if (!control || field == fields_.end() || !field->bind(control.get(), field->field)) {
      throw core::LayoutError(core::AsciiText(object.name) + " of class " + core::AsciiText(object.className) +
                                  " is not a control of this window", object.line);
    }
    for (const core::LayoutProperty& p : object.properties) control->SetProperty(p);
    // The size is read before the control is added, so the first gets 100 and the third 102.
    // WindowProc finds controls by these ids.
    control->SetId(100 + static_cast<int>(controls_.size()));
    controls_.push_back(std::move(control));
  }
  // The layout's widths hold for its own face; a face standing in for it is measured by its texts.
  core::Ratio scale = core::TextHeightScale(font_.TextHeight(), designTextHeight_);
  // Each control's result feeds the next call. The scale must be final before CreateWindowHandle,
  // which sizes the window by it.
  if (standIn)
    for (const auto& control : controls_) scale = core::WidenedForText(scale, control->WidthOfText());
  scaleNumerator_ = scale.numerator;
  scaleDenominator_ = scale.denominator;

  CreateWindowHandle(layout.form.className);
  for (const auto& control : controls_) {
    control->ScaleBy(scaleNumerator_, scaleDenominator_);
    control->CreateHandle();
  }
  // Every control of the layout is bound by now; each field needs one of them.
  for (const FieldBinding& field : fields_) {
    // The loop above refuses a control without a field; this one refuses a field without a
    // control, whose pointer would otherwise stay unset.
    bool found = false;
    for (const core::LayoutObject& object : layout.controls) found = found || object.name == field.name;
    if (!found) throw core::LayoutError("it has no control named " + core::AsciiText(field.name));
  }
  for (const auto& control : controls_) control->Loaded();
  colours_.FollowColourScheme(controls_);

  // Raised last, so that the handler finds its fields bound and the controls' windows made.
  application_.Call(onCreate_, this);
}

// Names are matched exactly and an unknown one ends the load. A setting that the layout leaves out
// keeps the member's initial value, such as 96 for PixelsPerInch.
void TForm::ApplyFormSettings(const core::LayoutObject& object) {
  for (const core::LayoutProperty& p : object.properties) {
    const std::wstring& n = p.name;
    if (n == L"Caption") {
      caption_ = p.value;
    } else if (n == L"BorderStyle") {
      if (p.value != L"bsToolWindow") throw core::LayoutError("only bsToolWindow is supported", p.line);
    } else if (n == L"ClientWidth") {
      clientSize_.width = core::LayoutInt(p);
    } else if (n == L"ClientHeight") {
      clientSize_.height = core::LayoutInt(p);
    } else if (n == L"Position") {
      if (p.value != L"poDesktopCenter" && p.value != L"poDesigned")
        throw core::LayoutError("Position must be poDesktopCenter or poDesigned", p.line);
      // When centred, Left and Top are still read but have no effect.
      centreOnDesktop_ = p.value == L"poDesktopCenter";
    } else if (n == L"Left") {
      designPosition_.x = core::LayoutInt(p);
    } else if (n == L"Top") {
      designPosition_.y = core::LayoutInt(p);
    } else if (n == L"Color") {
      colours_.SetBackground(LayoutColor(p));
    } else if (n == L"Font.Name") {
      fontName_ = p.value;
    } else if (n == L"Font.Height") {
      designFontHeight_ = core::LayoutInt(p);
    } else if (n == L"Font.Charset") {
      if (p.value != L"DEFAULT_CHARSET") throw core::LayoutError("only DEFAULT_CHARSET is supported", p.line);
    } else if (n == L"Font.Color") {
      colours_.SetText(LayoutColor(p));
    } else if (n == L"Font.Style") {
      if (!p.value.empty()) throw core::LayoutError("the window font has no style", p.line);
    } else if (n == L"PixelsPerInch") {
      designPixelsPerInch_ = core::LayoutInt(p);
    } else if (n == L"TextHeight") {
      designTextHeight_ = core::LayoutInt(p);
    } else if (n == L"OldCreateOrder") {
      if (core::LayoutBool(p)) throw core::LayoutError("OldCreateOrder must be False", p.line);
    } else if (n == L"OnCreate") {
      onCreate_ = Handler(p);
    } else if (n == L"OnDestroy") {
      onDestroy_ = Handler(p);
    } else {
      throw core::LayoutError("unknown window setting " + core::AsciiText(p.name), p.line);
    }
  }
  // Checked after the loop, since the settings may come in any order. Leaving out TextHeight
  // passes with the default 13; writing 0 for it throws.
  if (clientSize_.width <= 0 || clientSize_.height <= 0 || designPixelsPerInch_ <= 0 || designTextHeight_ <= 0)
    throw core::LayoutError("the window needs its client size, PixelsPerInch and TextHeight");
}

// The returned function holds this form's pointer and its own copy of the method pointer, so it is
// valid as long as the form lives, even if handlers_ grows.
TNotifyEvent TForm::Handler(const core::LayoutProperty& p) {
  for (const HandlerBinding& handler : handlers_) {
    if (p.value == handler.name)
      return [this, method = handler.method](TObject* sender) { (this->*method)(sender); };
  }
  throw core::LayoutError("no handler named " + core::AsciiText(p.value), p.line);
}

void TForm::CreateWindowHandle(const std::wstring& className) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = StaticWindowProc;
  wc.hInstance = application_.Instance();
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = className.c_str();
  // The result is not looked at: without a registered class CreateWindowExW fails, and that is
  // reported below.
  RegisterClassExW(&wc);

  // Without WS_VISIBLE the window stays hidden until Show. WS_CLIPCHILDREN keeps the form's
  // painting out of its controls' windows.
  const DWORD style = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  const DWORD exStyle = WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT;
  const core::Bounds client = core::ScaleBounds(clientSize_, scaleNumerator_, scaleDenominator_);
  RECT outer{0, 0, client.width, client.height};
  // Grows the client rectangle outwards, so left and top turn negative. With a 3 pixel frame and a
  // 20 pixel caption, 0, 0, 200, 100 becomes -3, -23, 203, 103: 206 wide and 126 high.
  AdjustWindowRectEx(&outer, style, FALSE, exStyle);
  const int width = outer.right - outer.left, height = outer.bottom - outer.top;
  // Placed where it will show, desktop centred or as designed: moving it later would cost a round
  // of the system's messages at the first show.
  const POINT position = centreOnDesktop_ ? POINT{core::CentredEdge(GetSystemMetrics(SM_CXVIRTUALSCREEN), width),
                                                  core::CentredEdge(GetSystemMetrics(SM_CYVIRTUALSCREEN), height)}
                                          : designPosition_;
  HWND hwnd = CreateWindowExW(exStyle, className.c_str(), caption_.c_str(), style, position.x, position.y, width,
                              height, application_.Handle(), nullptr, application_.Instance(), this);
  if (!hwnd) {
    // Read first, because building the message may call functions that change the last error.
    const DWORD error = GetLastError();
    throw EOSError(win::SystemErrorText(error, core::kUnknownSystemError));
  }
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
}

void TForm::Show() {
  if (!shown_) {
    // Set before the loop, so a Show called from a control's Showing does not start the filling
    // again.
    shown_ = true;
    // Filled while still hidden, so that the window appears complete and is drawn once: entries
    // built on a visible window would be drawn, then drawn again at the show (and under Wine
    // every drawing costs its round trips to the server).
    for (const auto& control : controls_) control->Showing();
  }
  ShowWindow(Handle(), SW_SHOW);
  // Sends the paint message at once instead of leaving it until the queue is empty.
  UpdateWindow(Handle());
}

void TForm::Idle() {
  try {
    // One try spans the loop: when a control throws, those after it are skipped in this call.
    for (const auto& control : controls_) control->Idle();
  } catch (...) {
    application_.HandleException();
  }
}

void TForm::BeforeDestruction() {
  if (destroying_) return;
  destroying_ = true;
  ShowWindow(Handle(), SW_HIDE);
  application_.Call(onDestroy_, this);
}

// WindowProc answers WM_CLOSE itself after this, so the default procedure does not destroy the
// window.
void TForm::Close() { application_.Terminate(); }

TControl* TForm::FindControl(const std::wstring& name) const {
  for (const auto& control : controls_)
    if (control->Name() == name) return control.get();
  return nullptr;
}

void TForm::PaintBackground(HDC dc, POINT origin, const TControl* upTo) const {
  POINT oldOrigin;
  // Lets the painting below use client coordinates. For a control at (40, 30) the viewport origin
  // becomes (-40, -30), which puts that client point at the DC's (0, 0).
  SetViewportOrgEx(dc, -origin.x, -origin.y, &oldOrigin);
  RECT client;
  GetClientRect(Handle(), &client);
  win::GdiObject brush(CreateSolidBrush(colours_.Background()));
  FillRect(dc, &client, static_cast<HBRUSH>(brush.get()));
  for (const auto& control : controls_) {
    // Later controls are stacked higher and are left out. With a null upTo the loop runs to the
    // end.
    if (control.get() == upTo) break;
    if (control->Windowless()) control->Paint(dc);
  }
  SetViewportOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
}

void TForm::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(Handle(), &ps);
  RECT client;
  GetClientRect(Handle(), &client);
  {
    // The block ends the buffer's life before EndPaint releases the DC it was made on.
    BufferedPaint buffer(dc, client.right, client.bottom);
    PaintBackground(buffer, POINT{0, 0}, nullptr);
  }
  EndPaint(Handle(), &ps);
}

LRESULT TForm::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  const auto controlWithId = [this](UINT id) -> TControl* {
    for (const auto& control : controls_)
      if (control->Id() == static_cast<int>(id)) return control.get();
    return nullptr;
  };
  switch (msg) {
    case WM_PAINT:
      Paint();
      return 0;
    // Claims the erasing as done: Paint fills the whole client area, and erasing first would
    // flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_CLOSE:
      Close();
      return 0;
    case WM_ACTIVATE:
      keyboard_.Activate(wParam);
      return 0;
    case WM_SETFOCUS:
      keyboard_.FormFocused();
      return 0;
    case WM_SETTINGCHANGE:
      // This message announces many settings; the others go to the default procedure.
      if (wParam != SPI_SETHIGHCONTRAST) break;
      [[fallthrough]];
    case WM_SYSCOLORCHANGE:
      // A new colour scheme, or high contrast turned on or off: everything drawn again in it. The
      // system's controls hear of new colours only from their parent.
      colours_.FollowColourScheme(controls_);
      for (const auto& control : controls_)
        if (control->Handle()) SendMessageW(control->Handle(), WM_SYSCOLORCHANGE, 0, 0);
      RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
      break;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // A zero wParam means that the session is not ending after all.
      if (wParam) application_.EndSession();
      return 0;
    case WM_COMMAND:
      // A zero lParam marks a menu or accelerator command, which has no control behind it.
      if (lParam)
        if (TControl* control = controlWithId(LOWORD(wParam))) return control->Notify(msg, wParam, lParam);
      break;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
      // The id is used because WM_MEASUREITEM can arrive while a control's window is still being
      // created. Menus send id 0, which matches no control, as ids start at 100.
      if (TControl* control = controlWithId(static_cast<UINT>(wParam))) return control->Notify(msg, wParam, lParam);
      break;
  }
  return DefWindowProcW(Handle(), msg, wParam, lParam);
}

LRESULT CALLBACK TForm::StaticWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* form = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    // The form's pointer, passed as the last argument of CreateWindowExW, is kept with the window
    // for the messages that follow.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    form->handle_.reset(hwnd);  // owned from its first message on
  }
  auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Some messages come before WM_NCCREATE, when no form is known yet. At WM_NCDESTROY the pointer
  // is cleared, so nothing later reaches the form through this window.
  if (!form || msg == WM_NCDESTROY) {
    if (form) SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  // An exception must not pass through the system's frames that called this procedure, so it ends
  // here and the message is answered with 0.
  try {
    return form->WindowProc(msg, wParam, lParam);
  } catch (...) {
    form->application_.HandleException();
    return 0;
  }
}

}  // namespace ui
