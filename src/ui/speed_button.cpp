#include "speed_button.h"

#include "buffered_paint.h"
#include "form.h"

#include <algorithm>
#include <vector>

namespace ui {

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
  if (edges.empty() && Owner().Colours().SchemeColoursOnly()) {
    const win::GdiObject brush(CreateSolidBrush(Owner().Colours().Text()));
    for (int i = 0; i < pixel; ++i, InflateRect(&frame, -1, -1))
      FrameRect(dc, &frame, static_cast<HBRUSH>(brush.get()));
  }
  if (down_) OffsetRect(&r, pixel, pixel);
  win::Selected selected(dc, Owner().Font());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, IsWindowEnabled(Handle()) ? Owner().Colours().Text() : GetSysColor(COLOR_GRAYTEXT));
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

}  // namespace ui
