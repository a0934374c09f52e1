#include "controls.h"

#include "accessibility.h"
#include "application.h"
#include "form.h"

#include <core/contrast.h>
#include <core/text_conversion.h>

#include <algorithm>
#include <utility>

namespace ui {

TColor LayoutColor(const core::LayoutProperty& p) {
  static constexpr struct {
    const wchar_t* name;
    int index;
  } systemColors[] = {{L"clBtnFace", COLOR_BTNFACE},     {L"clWindow", COLOR_WINDOW},
                      {L"clWindowText", COLOR_WINDOWTEXT}, {L"clBtnText", COLOR_BTNTEXT},
                      {L"clHighlight", COLOR_HIGHLIGHT}, {L"clGrayText", COLOR_GRAYTEXT}};
  for (const auto& color : systemColors)
    if (p.value == color.name) return {color.index, 0};
  // $BBGGRR, as COLORREF stores it.
  if (p.value.size() == 7 && p.value[0] == L'$') {
    const core::LayoutProperty hex{p.name, L"x:" + p.value.substr(1), p.line};
    const std::vector<unsigned char> bgr = core::LayoutHexBytes(hex);
    return {-1, RGB(bgr[2], bgr[1], bgr[0])};
  }
  throw core::LayoutError(core::AsciiText(p.name) + " needs a colour name or $BBGGRR", p.line);
}

// ---- TControl -------------------------------------------------------------------------------

TControl::TControl(TForm& owner, std::wstring name) : owner_(owner), name_(std::move(name)) {}

TControl::~TControl() = default;

void TControl::SetProperty(const core::LayoutProperty& p) {
  if (p.name == L"Left") {
    design_.left = core::LayoutInt(p);
  } else if (p.name == L"Top") {
    design_.top = core::LayoutInt(p);
  } else if (p.name == L"Width") {
    design_.width = core::LayoutInt(p);
  } else if (p.name == L"Height") {
    design_.height = core::LayoutInt(p);
  } else if (p.name == L"TabOrder") {
    tabOrder_ = core::LayoutInt(p);
  } else {
    UnknownSetting(p);
  }
}

void TControl::UnknownSetting(const core::LayoutProperty& p) const {
  throw core::LayoutError(core::AsciiText(name_) + " has no setting " + core::AsciiText(p.name), p.line);
}

void TControl::ScaleBy(int numerator, int denominator) {
  bounds_ = core::ScaleBounds(design_, numerator, denominator);
}

TNotifyEvent TControl::Handler(const core::LayoutProperty& p) const { return owner_.Handler(p); }

void TControl::Raise(const TNotifyEvent& event) { owner_.Application().Call(event, this); }

LRESULT TControl::Notify(UINT, WPARAM, LPARAM) { return 0; }

void TControl::CreateChild(const wchar_t* className, DWORD style, DWORD exStyle, const std::wstring& text,
                           int height) {
  HWND hwnd = CreateWindowExW(exStyle, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, bounds_.left,
                              bounds_.top, bounds_.width, height < 0 ? bounds_.height : height,
                              owner_.Handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_)),
                              owner_.Application().Instance(), nullptr);
  if (!hwnd) throw core::LayoutError("cannot create " + core::AsciiText(name_));
  handle_.reset(hwnd);
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // Subclassed by hand: SetWindowSubclass is made for this, but it lives in comctl32, which Windows
  // does not always take from System32, so the program may not import it directly.
  originalProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(StaticControlProc)));
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(owner_.Font()), FALSE);
}

LRESULT TControl::DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcW(originalProc_, Handle(), msg, wParam, lParam);
}

LRESULT TControl::ControlProc(UINT msg, WPARAM wParam, LPARAM lParam) { return DefaultProc(msg, wParam, lParam); }

LRESULT CALLBACK TControl::StaticControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The system's control classes leave GWLP_USERDATA to the program that makes the window.
  auto* control = reinterpret_cast<TControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!control) return DefWindowProcW(hwnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    const WNDPROC original = control->originalProc_;
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    control->handle_.release();  // gone with the form's window: nothing left to destroy
    return CallWindowProcW(original, hwnd, msg, wParam, lParam);
  }
  try {
    return control->ControlProc(msg, wParam, lParam);
  } catch (...) {
    control->owner_.Application().HandleException();
    return 0;
  }
}

// ---- TImage ---------------------------------------------------------------------------------

void TImage::SetProperty(const core::LayoutProperty& p) {
  if (p.name == L"Stretch") {
    stretch_ = core::LayoutBool(p);
  } else if (p.name == L"Picture") {
    if (p.value.rfind(L"TBitmap:", 0) != 0) UnknownSetting(p);
    bitmap_ = core::LayoutHexBytes(p);
    // A BMP file: its header, the bitmap's info, then the rows; check every offset before use.
    const auto bad = [&] {
      throw core::LayoutError("the picture is not a BMP", p.line);
    };
    if (bitmap_.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) bad();
    BITMAPFILEHEADER file;
    BITMAPINFOHEADER header;
    memcpy(&file, bitmap_.data(), sizeof file);
    memcpy(&header, bitmap_.data() + sizeof file, sizeof header);
    const long long stride = ((static_cast<long long>(header.biWidth) * header.biBitCount + 31) / 32) * 4;
    const long long height = header.biHeight < 0 ? -static_cast<long long>(header.biHeight) : header.biHeight;
    if (file.bfType != 0x4D42 || header.biSize < sizeof header || header.biWidth <= 0 || height == 0 ||
        header.biCompression != BI_RGB || header.biBitCount != 24 ||
        file.bfOffBits > bitmap_.size() || stride * height > static_cast<long long>(bitmap_.size() - file.bfOffBits))
      bad();
    info_ = reinterpret_cast<const BITMAPINFO*>(bitmap_.data() + sizeof file);
    bits_ = bitmap_.data() + file.bfOffBits;
  } else {
    TControl::SetProperty(p);
  }
}

void TImage::Paint(HDC dc) const {
  if (!info_ || Owner().SchemeColoursOnly()) return;
  const int width = info_->bmiHeader.biWidth;
  const int height = std::abs(static_cast<int>(info_->bmiHeader.biHeight));
  const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);  // repeat rows and columns, never blend
  StretchDIBits(dc, bounds_.left, bounds_.top, stretch_ ? bounds_.width : width, stretch_ ? bounds_.height : height,
                0, 0, width, height, bits_, info_, DIB_RGB_COLORS, SRCCOPY);
  SetStretchBltMode(dc, oldMode);
}

bool TImage::Obscures(COLORREF text) const {
  if (!info_) return false;
  const core::Rgb ink{GetRValue(text), GetGValue(text), GetBValue(text)};
  const int width = info_->bmiHeader.biWidth;
  const int height = std::abs(static_cast<int>(info_->bmiHeader.biHeight));
  const size_t stride = ((static_cast<size_t>(width) * 24 + 31) / 32) * 4;
  const auto* rows = static_cast<const unsigned char*>(bits_);
  for (int y = 0; y < height; ++y) {
    for (const unsigned char* bgr = rows + y * stride; bgr < rows + y * stride + width * 3; bgr += 3) {
      if (core::ContrastRatio(ink, {bgr[2], bgr[1], bgr[0]}) < core::kMinTextContrast) return true;
    }
  }
  return false;
}

// ---- TLabel ---------------------------------------------------------------------------------

void TLabel::SetProperty(const core::LayoutProperty& p) {
  if (p.name == L"Caption") {
    caption_ = p.value;
  } else if (p.name == L"Transparent") {
    transparent_ = core::LayoutBool(p);
  } else if (p.name == L"ParentFont") {
    parentFont_ = core::LayoutBool(p);
  } else if (p.name == L"Font.Style") {
    if (p.value != L"fsBold" && !p.value.empty()) UnknownSetting(p);
    bold_ = p.value == L"fsBold";
  } else {
    TControl::SetProperty(p);
  }
}

HFONT TLabel::Font() const {
  return ownFont_ ? static_cast<HFONT>(ownFont_.get()) : Owner().Font();
}

namespace {

// The pixels a text inks in a font, drawn in black and white so that no smoothing counts.
int InkOf(HFONT font, const std::wstring& text) {
  const win::MemoryDC dc(CreateCompatibleDC(nullptr));
  win::Selected selectedFont(dc.get(), font);
  SIZE size{};
  GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &size);
  const int width = size.cx + size.cy;  // room for what leans or hangs past the advance
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[2];
  } info{{sizeof(BITMAPINFOHEADER), width, -size.cy, 1, 1, BI_RGB, 0, 0, 0, 2, 2}, {{0, 0, 0, 0}, {255, 255, 255, 0}}};
  void* bits = nullptr;
  const win::GdiObject bitmap(
      CreateDIBSection(dc.get(), reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || !bits) return 0;
  win::Selected selectedBitmap(dc.get(), bitmap.get());
  PatBlt(dc.get(), 0, 0, width, size.cy, WHITENESS);
  SetBkMode(dc.get(), TRANSPARENT);
  SetTextColor(dc.get(), RGB(0, 0, 0));
  TextOutW(dc.get(), 0, 0, text.c_str(), static_cast<int>(text.size()));
  GdiFlush();
  const int stride = (width + 31) / 32 * 4;  // a DIB's rows are whole double words
  const auto* row = static_cast<const BYTE*>(bits);
  int ink = 0;
  for (int y = 0; y < size.cy; ++y, row += stride)
    for (int x = 0; x < width; ++x) ink += !(row[x / 8] & (0x80 >> (x % 8)));  // black is colour 0
  return ink;
}

}  // namespace

void TLabel::MakeFont() {
  if (parentFont_ || !bold_ || ownFont_) return;
  ownFont_ = Owner().CreateWindowFont(FW_BOLD);
  TEXTMETRICW metrics{};
  {
    win::WindowDC screen(nullptr);
    win::Selected selected(screen, Font());
    GetTextMetricsW(screen, &metrics);
  }
  // A bitmap face's bold is thicker: the system emboldens it. An outline face's bold may draw its
  // strokes no thicker than its regular (Wine's Tahoma does above its bitmap sizes, only spacing the
  // letters wider): then the text is drawn again a pixel to the right, as the system emboldens a
  // bitmap face, a pixel more for every 20 of the font's height.
  if (!(metrics.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE))) return;
  if (InkOf(Font(), caption_) * 10 < InkOf(Owner().Font(), caption_) * 11)
    overstrike_ = std::max(1, static_cast<int>(metrics.tmHeight) / 20);
}

// The text's extent in its font, the overstrike's pixels included.
SIZE TLabel::TextExtent() const {
  win::WindowDC screen(nullptr);
  win::Selected selected(screen, Font());
  RECT extent{0, 0, 0, 0};
  DrawTextW(screen, caption_.c_str(), static_cast<int>(caption_.size()), &extent, DT_CALCRECT | DT_SINGLELINE);
  return {extent.right + overstrike_, extent.bottom};
}

core::TextWidth TLabel::WidthOfText() {
  MakeFont();
  return {static_cast<int>(TextExtent().cx), design_.width};
}

void TLabel::Loaded() {
  MakeFont();
  // Sized to the text, keeping the left edge.
  const SIZE extent = TextExtent();
  bounds_.width = extent.cx;
  bounds_.height = extent.cy;
}

void TLabel::Paint(HDC dc) const {
  RECT r{bounds_.left, bounds_.top, bounds_.left + bounds_.width, bounds_.top + bounds_.height};
  win::Selected selected(dc, Font());
  SetBkMode(dc, transparent_ ? TRANSPARENT : OPAQUE);
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  SetTextColor(dc, Owner().FontColor());
  DrawTextW(dc, caption_.c_str(), static_cast<int>(caption_.size()), &r, DT_SINGLELINE | DT_LEFT | DT_NOCLIP);
  if (overstrike_ > 0) SetBkMode(dc, TRANSPARENT);  // over the letters already drawn
  for (int i = 1; i <= overstrike_; ++i) {
    RECT moved = r;
    OffsetRect(&moved, i, 0);
    DrawTextW(dc, caption_.c_str(), static_cast<int>(caption_.size()), &moved, DT_SINGLELINE | DT_LEFT | DT_NOCLIP);
  }
}

// ---- TSpeedButton ---------------------------------------------------------------------------

void TSpeedButton::SetProperty(const core::LayoutProperty& p) {
  if (p.name == L"Caption") {
    caption_ = p.value;
  } else if (p.name == L"Flat") {
    flat_ = core::LayoutBool(p);
  } else if (p.name == L"OnClick") {
    onClick_ = Handler(p);
  } else {
    TControl::SetProperty(p);
  }
}

void TSpeedButton::CreateHandle() { CreateChild(L"Button", BS_OWNERDRAW, 0, caption_); }

wchar_t TSpeedButton::Accelerator() const {
  for (size_t i = 0; i + 1 < caption_.size(); ++i) {
    if (caption_[i] != L'&') continue;
    if (caption_[i + 1] != L'&')
      return static_cast<wchar_t>(reinterpret_cast<UINT_PTR>(
          CharUpperW(reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(caption_[i + 1])))));
    ++i;  // "&&" is a literal ampersand
  }
  return 0;
}

void TSpeedButton::Click() { Raise(onClick_); }

bool TSpeedButton::PointerInside(LPARAM lParam) const {
  const POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  RECT r;
  GetClientRect(Handle(), &r);
  return PtInRect(&r, pt) != FALSE;
}

bool TSpeedButton::WatchLeave() const {
  const auto watched = [this] {
    TRACKMOUSEEVENT query{};
    query.cbSize = sizeof query;
    query.dwFlags = TME_QUERY;
    return TrackMouseEvent(&query) && query.hwndTrack == Handle() && (query.dwFlags & TME_LEAVE);
  };
  if (watched()) return true;
  TRACKMOUSEEVENT track{};
  track.cbSize = sizeof track;
  track.dwFlags = TME_LEAVE;
  track.hwndTrack = Handle();
  TrackMouseEvent(&track);
  return watched();
}

void TSpeedButton::SetState(bool hot, bool down) {
  if (hot == hot_ && down == down_) return;
  hot_ = hot;
  down_ = down;
  InvalidateRect(Handle(), nullptr, FALSE);
}

void TSpeedButton::PaintButton(HDC dc) const {
  RECT r;
  GetClientRect(Handle(), &r);
  Owner().PaintBackground(dc, POINT{bounds_.left, bounds_.top}, this);
  // The frame and the pressed caption's shift are a pixel at the layout's scale, wider on a
  // display the layout is scaled up for.
  const int pixel = std::max(1, Owner().Scaled(1));
  std::vector<UINT> edges;  // from the outside in, a pixel each
  if (down_) {
    edges = {BDR_SUNKENOUTER};
  } else if (hot_ || !flat_) {
    edges = flat_ ? std::vector<UINT>{BDR_RAISEDINNER} : std::vector<UINT>{BDR_RAISEDOUTER, BDR_RAISEDINNER};
  }
  RECT frame = r;
  for (const UINT edge : edges) {
    for (int i = 0; i < pixel; ++i, InflateRect(&frame, -1, -1)) DrawEdge(dc, &frame, edge, BF_RECT);
  }
  // Without the picture nothing but the caption would tell where the button is: at rest a frame in
  // the text's colour.
  if (edges.empty() && Owner().SchemeColoursOnly()) {
    const win::GdiObject brush(CreateSolidBrush(Owner().FontColor()));
    for (int i = 0; i < pixel; ++i, InflateRect(&frame, -1, -1))
      FrameRect(dc, &frame, static_cast<HBRUSH>(brush.get()));
  }
  if (down_) OffsetRect(&r, pixel, pixel);
  win::Selected selected(dc, Owner().Font());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, IsWindowEnabled(Handle()) ? Owner().FontColor() : GetSysColor(COLOR_GRAYTEXT));
  DrawTextW(dc, caption_.c_str(), static_cast<int>(caption_.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

LRESULT TSpeedButton::Notify(UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_DRAWITEM) {
    PaintButton(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hDC);
    return TRUE;
  }
  return 0;  // BN_CLICKED is not used: the button clicks itself
}

LRESULT TSpeedButton::ControlProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(Handle(), &ps);
      {
        BufferedPaint buffer(dc, bounds_.width, bounds_.height);
        PaintButton(buffer);
      }
      EndPaint(Handle(), &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEMOVE: {
      const bool inside = PointerInside(lParam) && WatchLeave();
      SetState(inside, tracking_ && inside);
      return 0;
    }
    case WM_MOUSELEAVE:
      if (!tracking_) SetState(false, false);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Pressed without taking the focus; the click comes at the release over the button.
      SetCapture(Handle());
      tracking_ = true;
      SetState(true, true);
      return 0;
    case WM_LBUTTONUP:
      if (tracking_) {
        tracking_ = false;
        ReleaseCapture();
        const bool inside = PointerInside(lParam);
        SetState(inside && WatchLeave(), false);
        if (inside) Click();
      }
      return 0;
    case WM_CAPTURECHANGED:
      if (tracking_ && reinterpret_cast<HWND>(lParam) != Handle()) {
        tracking_ = false;
        SetState(false, false);
      }
      return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      return 0;
    case BM_CLICK:  // what UI automation's Invoke sends
      Click();
      return 0;
    case WM_SETFOCUS:
      // Never keeps the keyboard focus: hand it back.
      if (wParam && IsWindow(reinterpret_cast<HWND>(wParam))) ::SetFocus(reinterpret_cast<HWND>(wParam));
      return 0;
  }
  return DefaultProc(msg, wParam, lParam);
}

// ---- TEdit ----------------------------------------------------------------------------------

void TEdit::SetProperty(const core::LayoutProperty& p) {
  if (p.name == L"Text") {
    text_ = p.value;
  } else if (p.name == L"LabelledBy") {
    labelledBy_ = p.value;
  } else {
    TControl::SetProperty(p);
  }
}

void TEdit::CreateHandle() { CreateChild(L"Edit", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, text_); }

void TEdit::Loaded() {
  if (labelledBy_.empty()) return;
  const auto* label = dynamic_cast<const TLabel*>(Owner().FindControl(labelledBy_));
  if (!label)
    throw core::LayoutError(core::AsciiText(Name()) + " is labelled by " + core::AsciiText(labelledBy_) +
                            ", which is no label");
  accessibleName_ = WithoutAccelerator(label->Caption());
}

LRESULT TEdit::ControlProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Screen readers and UI automation ask the field for its accessible object before they read its
  // name: the name is given then, so that a start without them loads no accessibility service.
  if (msg == WM_GETOBJECT && !accessibleName_.empty()) {
    Owner().Application().InitializeCom();
    SetAccessibleName(Handle(), std::exchange(accessibleName_, std::wstring()));
  }
  return DefaultProc(msg, wParam, lParam);
}

std::wstring TEdit::Text() const {
  std::wstring text(GetWindowTextLengthW(Handle()) + 1, L'\0');
  text.resize(GetWindowTextW(Handle(), text.data(), static_cast<int>(text.size())));
  return text;
}

// A path chosen or typed may name a folder in letters the window font lacks: the whole text is then
// shown in a face that has them.
LRESULT TEdit::Notify(UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
    win::WindowDC dc(Handle());
    const HFONT font = Owner().FontFor(dc, Text());
    if (reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0)) != font)
      SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  return 0;
}

void TEdit::SetText(const std::wstring& text) { SetWindowTextW(Handle(), text.c_str()); }

void TEdit::SetFocus() { ::SetFocus(Handle()); }

void TEdit::EnteredByKeyboard() { SendMessageW(Handle(), EM_SETSEL, 0, -1); }

}  // namespace ui
