/*
 * Shows a message box centred on its owner's monitor, through a hook on the calling thread that is
 * held while MessageBoxW runs. The hook moves a dialog at its first activation and marks it with a
 * window property, by which later activations know to leave it alone.
 */
#include "message_box.h"

#include <win/handle.h>

namespace ui {

namespace {

constexpr wchar_t kCentredProperty[] = L"ui.CentredOnScreen";

// Centres each message box of the thread on its owner's screen when it is first activated; later
// activations leave it where the user put it.
LRESULT CALLBACK CentreMessageBoxes(int code, WPARAM wParam, LPARAM lParam) {
  const HWND window = reinterpret_cast<HWND>(wParam);
  wchar_t className[8] = L"";
  // A longer class name is cut to 7 characters, so it cannot equal the 6 of "#32770".
  if ((code == HCBT_ACTIVATE || code == HCBT_DESTROYWND) && GetClassNameW(window, className, 8) &&
      lstrcmpW(className, L"#32770") == 0) {
    if (code == HCBT_DESTROYWND) {
      // A window's properties have to be removed before it is gone.
      RemovePropW(window, kCentredProperty);
    } else if (!GetPropW(window, kCentredProperty)) {
      SetPropW(window, kCentredProperty, window);
      const HWND owner = GetWindow(window, GW_OWNER);
      MONITORINFO monitor{};
      monitor.cbSize = sizeof monitor;
      GetMonitorInfoW(MonitorFromWindow(owner ? owner : window, MONITOR_DEFAULTTOPRIMARY), &monitor);
      RECT box;
      GetWindowRect(window, &box);
      const RECT& screen = monitor.rcMonitor;
      // A box 400 wide on a screen from 1920 to 3840 goes to 1920 + (1920 - 400) / 2 = 2680.
      const int x = screen.left + (screen.right - screen.left - (box.right - box.left)) / 2;
      const int y = screen.top + (screen.bottom - screen.top - (box.bottom - box.top)) / 2;
      SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

int MessageBoxOnScreen(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
  const win::HookHandle centre(SetWindowsHookExW(WH_CBT, CentreMessageBoxes, nullptr, GetCurrentThreadId()));
  return MessageBoxW(owner, text, caption, type);
}

}  // namespace ui
