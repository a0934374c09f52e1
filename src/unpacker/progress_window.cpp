#include "progress_window.h"

#include <commctrl.h>

#include <utility>

#include <core/scaling.h>
#include <ui/font_fallback.h>
#include <ui/font_metrics.h>
#include <win/system.h>

#include "arguments.h"
#include "messages.h"

namespace unpacker::win32 {

namespace {

using ui::FaceOf;
using ui::TextHeightOf;
using win::Locked;
using win::Widen;

// The window's look as setup.exe's: its face at 8 points, its sizes given at 96 DPI for text 13
// pixels high and scaled by the text height the face has on this display.
constexpr int kDesignFontHeight = -11, kDesignDpi = 96, kDesignTextHeight = 13;
constexpr core::Bounds kClient{0, 0, 360, 226};

enum : int { kHeading = 100, kBar, kFile, kAmount, kLabel, kMessages };

// The layout: each control with its place at design size, in the order of the keyboard and of an
// accessibility client (a label names the control after it). The lines that show names are drawn
// by the window, each letter in a face that has it (a static control draws in one font).
struct Item {
  int id;
  const wchar_t* className;
  DWORD style;
  core::Bounds bounds;
};
const Item kLayout[] = {
    {kHeading, L"Static", SS_OWNERDRAW, {8, 8, 344, 26}},
    {kBar, PROGRESS_CLASSW, 0, {8, 40, 344, 16}},
    {kFile, L"Static", SS_OWNERDRAW, {8, 62, 344, 13}},
    {kAmount, L"Static", SS_OWNERDRAW, {8, 79, 344, 13}},
    {kLabel, L"Static", SS_LEFT, {8, 100, 344, 13}},
    {kMessages, L"Edit", ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP, {8, 115, 344, 72}},
    {IDCANCEL, L"Button", BS_PUSHBUTTON | WS_TABSTOP, {277, 195, 75, 23}},
};

// setup.exe's face: MS Sans Serif with its Central European letters where the system has them,
// else a face of its kind that has them; a scalable one where the bitmap face has no size near
// this display's.
win::GdiObject WindowFont(HDC screen) {
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  const int height = core::ScaleValue(kDesignFontHeight, dpi, kDesignDpi);
  win::GdiObject font;
  for (const wchar_t* face : {L"MS Sans Serif", L"Microsoft Sans Serif", L"Tahoma"}) {
    font.reset(CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, EASTEUROPE_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face));
    const HFONT made = static_cast<HFONT>(font.get());
    if (lstrcmpiW(FaceOf(screen, made).c_str(), face) == 0 &&
        core::TextHeightFits(TextHeightOf(screen, made), kDesignTextHeight, dpi, kDesignDpi)) {
      break;
    }
  }
  return font;
}

// The question before a stop, with the buttons in Czech whatever the system's language. Kept while
// it is shown, on the window's thread, so that the window can take it back when the files begin to
// move into place and a stop is no longer possible.
HWND question = nullptr;

LRESULT CALLBACK CzechButtons(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    const HWND box = reinterpret_cast<HWND>(wParam);
    question = box;
    SetDlgItemTextW(box, IDYES, Widen(kYesButton).c_str());
    SetDlgItemTextW(box, IDNO, Widen(kNoButton).c_str());
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

bool UserConfirmsStop(HWND owner, const std::wstring& caption) {
  const win::HookHandle czech(SetWindowsHookExW(WH_CBT, CzechButtons, nullptr, GetCurrentThreadId()));
  const bool yes = MessageBoxW(owner, Widen(kStopQuestion).c_str(), caption.c_str(),
                               MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
  question = nullptr;
  return yes;
}

}  // namespace

// The window itself, on its thread; it reads the shared state on a timer.
class ProgressWindow::Window {
 public:
  explicit Window(ProgressWindow& owner) : owner_(owner) {}

  // Makes and shows the window; false when it cannot be made.
  bool Create() {
    static const wchar_t kClass[] = L"SetupUnpacker";
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.hIcon = LoadIconW(wc.hInstance, L"MAINICON");  // setup.exe's
    wc.lpszClassName = kClass;
    RegisterClassExW(&wc);

    const win::WindowDC screen(nullptr);
    font_ = WindowFont(screen);
    scale_ = core::TextHeightScale(TextHeightOf(screen, static_cast<HFONT>(font_.get())), kDesignTextHeight);

    // A window of its own on the taskbar, not a tool window as setup.exe's: the user comes back to
    // it while the installation runs.
    const DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;
    const core::Bounds client = Scaled(kClient);
    RECT outer{0, 0, client.width, client.height};
    AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    window_.reset(CreateWindowExW(exStyle, kClass, Widen(owner_.title_).c_str(), style,
                                  core::CentredEdge(GetSystemMetrics(SM_CXSCREEN), width),
                                  core::CentredEdge(GetSystemMetrics(SM_CYSCREEN), height), width, height, nullptr,
                                  nullptr, wc.hInstance, this));
    if (!window_) return false;
    for (const Item& item : kLayout) {
      const core::Bounds b = Scaled(item.bounds);
      const DWORD exItem = item.id == kMessages ? WS_EX_CLIENTEDGE : 0;
      const HWND control = CreateWindowExW(exItem, item.className, L"", WS_CHILD | WS_VISIBLE | item.style, b.left,
                                           b.top, b.width, b.height, window_.get(),
                                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), wc.hInstance,
                                           nullptr);
      SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    }
    SendDlgItemMessageW(window_.get(), kBar, PBM_SETRANGE32, 0, 1000);
    // Names for an accessibility client, which reads a window's text where no label names it.
    SetDlgItemTextW(window_.get(), kBar, Widen(kBarName).c_str());
    SetDlgItemTextW(window_.get(), kLabel, Widen(kMessagesLabel).c_str());
    SetDlgItemTextW(window_.get(), IDCANCEL, Widen(kStopButton).c_str());
    SendDlgItemMessageW(window_.get(), kMessages, EM_SETLIMITTEXT, 0, 0);
    SetText(kHeading, Widen(owner_.heading_));
    Update();
    SetTimer(window_.get(), 1, 250, nullptr);

    // setup.exe started the unpacker without activating it and has ended: no window is active, and
    // the one that shows now takes the keyboard, or the user's keys would go nowhere.
    ShowWindow(window_.get(), SW_SHOWNORMAL);
    SetForegroundWindow(window_.get());
    SetFocus(GetDlgItem(window_.get(), IDCANCEL));
    return true;
  }

  void RunMessageLoop() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      if (window_ && IsDialogMessageW(window_.get(), &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }

 private:
  core::Bounds Scaled(const core::Bounds& b) const {
    return core::ScaleBounds(b, scale_.numerator, scale_.denominator);
  }

  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    }
    auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return self ? self->Handle(hwnd, message, wParam, lParam) : DefWindowProcW(hwnd, message, wParam, lParam);
  }

  LRESULT Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_TIMER:
        Update();
        return 0;
      case WM_COMMAND:
        // Enter (IDOK) closes only at the end; during the run only the button, Esc or Alt+S stop.
        if (LOWORD(wParam) == IDCANCEL || (LOWORD(wParam) == IDOK && exitCode_)) Close();
        return 0;
      case WM_CLOSE:
        Close();
        return 0;
      case WM_ACTIVATE:
        // The keyboard comes back where it was, the first time to the button, as in a dialog box.
        if (LOWORD(wParam) == WA_INACTIVE) {
          focus_ = GetFocus();
        } else {
          SetFocus(focus_ && IsChild(hwnd, focus_) ? focus_ : GetDlgItem(hwnd, IDCANCEL));
        }
        return 0;
      case WM_DRAWITEM:
        DrawLine(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
      case WM_QUERYENDSESSION:
        return TRUE;
      case WM_ENDSESSION:
        // The process ends once this returns (Wine: without WM_DESTROY): the run tidies up first.
        if (wParam && !exitCode_) owner_.stop_.requestAndWait();
        return 0;
      case WM_DESTROY:
        KillTimer(hwnd, 1);
        PostQuitMessage(0);
        return 0;
      default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
  }

  // Storno, Esc, the close box, Alt+F4: until the files move into place, a stop after one question;
  // then nothing; at the end, the window goes.
  void Close() {
    if (exitCode_) {
      DestroyWindow(window_.release());
      return;
    }
    if (stopping_ || placing_ || !UserConfirmsStop(window_.get(), Widen(owner_.title_))) return;
    Update();  // the run may have ended, or begun to move the files, while the question was shown
    if (exitCode_ || placing_) return;
    if (!owner_.stop_.request()) {  // too late by a moment: the window learns it on its next look
      ShowPlacing();
      return;
    }
    stopping_ = true;
    EnableWindow(GetDlgItem(window_.get(), IDCANCEL), FALSE);
    SetText(kAmount, Widen(kStopping));
  }

  // The files move into place, which cannot be undone: no stop is offered (an open question is taken
  // back). The run's lines say that the last step is finishing.
  void ShowPlacing() {
    if (placing_) return;
    placing_ = true;
    if (question) PostMessageW(question, WM_COMMAND, IDNO, 0);
    EnableWindow(GetDlgItem(window_.get(), IDCANCEL), FALSE);
    EnableMenuItem(GetSystemMenu(window_.get(), FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  }

  // Takes what the run left and shows it.
  void Update() {
    ProgressState progress;
    bool progressChanged;
    std::vector<std::string> lines;
    std::optional<int> exitCode;
    bool placing, stopped;
    {
      Locked locked(owner_.shared_.lock);
      Shared& shared = owner_.shared_;
      progressChanged = std::exchange(shared.progressChanged, false);
      if (progressChanged) progress = shared.progress;
      lines.swap(shared.lines);
      exitCode = shared.exitCode;
      placing = shared.placing;
      stopped = shared.stopped;
    }
    if (!lines.empty()) AddLines(lines);
    if (exitCode_) return;
    if (placing) ShowPlacing();
    if (progressChanged) ShowProgress(progress);
    if (exitCode) ShowEnd(*exitCode, stopped);
  }

  void ShowProgress(const ProgressState& state) {
    const ULONGLONG now = GetTickCount64();
    const bool totals = state.totalBytes || state.totalFiles;
    if (totals != totals_) phaseStart_ = now;  // moving into place: the time left starts again
    totals_ = totals;
    const HWND bar = GetDlgItem(window_.get(), kBar);
    const std::optional<int> share = ShareDone(state);
    if (share.has_value() == marquee_) {
      marquee_ = !share;
      const LONG_PTR style = GetWindowLongPtrW(bar, GWL_STYLE);
      SetWindowLongPtrW(bar, GWL_STYLE, marquee_ ? style | PBS_MARQUEE : style & ~LONG_PTR{PBS_MARQUEE});
      SendMessageW(bar, PBM_SETMARQUEE, marquee_, 50);
    }
    if (share) SendMessageW(bar, PBM_SETPOS, *share, 0);
    SetText(kFile, Widen(state.current));
    if (stopping_) return;
    std::string amount = AmountText(state);
    if (const auto left = share ? TimeLeft(*share, now - phaseStart_) : std::nullopt) {
      amount += ", " + TimeLeftText(*left);
    }
    SetText(kAmount, Widen(amount));
  }

  void ShowEnd(int exitCode, bool stopped) {
    exitCode_ = exitCode;
    const HWND bar = GetDlgItem(window_.get(), kBar);
    if (marquee_) SendMessageW(bar, PBM_SETMARQUEE, FALSE, 0);
    if (exitCode == kExitDone) SendMessageW(bar, PBM_SETPOS, 1000, 0);
    SetText(kFile, L"");
    const char* result = exitCode == kExitDone      ? kDoneLine
                         : exitCode == kExitRefused ? kRefusedStatus
                         : stopped                  ? kStoppedStatus
                                                    : kFailedStatus;
    SetText(kAmount, Widen(result));
    // The button closes now, by Enter as well as Esc.
    const HWND button = GetDlgItem(window_.get(), IDCANCEL);
    SetWindowTextW(button, Widen(kCloseButton).c_str());
    SendMessageW(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    SendMessageW(window_.get(), DM_SETDEFID, IDCANCEL, 0);
    EnableWindow(button, TRUE);
    EnableMenuItem(GetSystemMenu(window_.get(), FALSE), SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
    SetFocus(button);
  }

  void AddLines(const std::vector<std::string>& lines) {
    std::wstring text;
    for (const std::string& line : lines) text += EditLines(line);
    messages_ += text;
    const HWND box = GetDlgItem(window_.get(), kMessages);
    FitFont(box, messages_);
    SendMessageW(box, EM_SETSEL, static_cast<WPARAM>(-1), -1);
    SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  }

  // A line of the run (the usage: many, ending in "\n") as an edit box breaks lines: at CR LF only.
  static std::wstring EditLines(const std::string& line) {
    std::wstring text;
    for (const wchar_t c : Widen(line)) text += c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
    return text.size() >= 2 && text.compare(text.size() - 2, 2, L"\r\n") == 0 ? text : text + L"\r\n";
  }

  // A line drawn by the window; drawn again only when it changes.
  void SetText(int id, const std::wstring& text) {
    const HWND control = GetDlgItem(window_.get(), id);
    if (Text(control) != text) SetWindowTextW(control, text.c_str());
  }

  static std::wstring Text(HWND control) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
  }

  // Names in other scripts drawn, not shown as boxes: each letter in the window font or, where it
  // lacks it, in a face of its height that has it. In the scheme's colours.
  void DrawLine(const DRAWITEMSTRUCT& item) {
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(COLOR_BTNTEXT));
    const std::wstring text = Text(item.hwndItem);
    const HFONT base = static_cast<HFONT>(font_.get());
    ui::DrawRuns(item.hDC, base, text, fallback_.Runs(item.hDC, base, text), item.rcItem);
  }

  // The box holds one font: one that has all its letters where a face does.
  void FitFont(HWND control, const std::wstring& text) {
    const win::WindowDC dc(control);
    const HFONT font = fallback_.For(dc, static_cast<HFONT>(font_.get()), text);
    if (reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)) != font) {
      SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
  }

  ProgressWindow& owner_;
  win::GdiObject font_;
  ui::FontFallback fallback_;  // after the font, so its fonts go first
  core::Ratio scale_;
  std::wstring messages_;
  bool totals_ = false, marquee_ = false, stopping_ = false, placing_ = false;
  ULONGLONG phaseStart_ = GetTickCount64();
  std::optional<int> exitCode_;
  HWND focus_ = nullptr;
  win::WindowHandle window_;  // last: goes first, while all its procedure touches is there
};

// The run starts at once, while the window is being made: what it reports meanwhile waits in the
// shared state for the window's first look.
ProgressWindow::ProgressWindow(const std::string& title, const std::string& heading, Stop stop)
    : title_(title), heading_(heading), stop_(stop) {
  thread_.reset(CreateThread(nullptr, 0, Thread, this, 0, nullptr));
}

ProgressWindow::~ProgressWindow() {
  if (thread_) WaitForSingleObject(thread_.get(), INFINITE);
}

void ProgressWindow::Progress(const ProgressState& state) {
  Locked locked(shared_.lock);
  shared_.progress = state;
  shared_.progressChanged = true;
}

void ProgressWindow::Finished(int exitCode) {
  Locked locked(shared_.lock);
  shared_.exitCode = exitCode;
}

void ProgressWindow::Placing() {
  Locked locked(shared_.lock);
  shared_.placing = true;
  shared_.lines.push_back(kFinishingLine);  // in its place among the run's lines
}

void ProgressWindow::Stopped() {
  Locked locked(shared_.lock);
  shared_.stopped = true;
}

void ProgressWindow::Add(const std::string& line) {
  Locked locked(shared_.lock);
  shared_.lines.push_back(line);
}

DWORD WINAPI ProgressWindow::Thread(void* self) {
  auto& owner = *static_cast<ProgressWindow*>(self);
  // The progress bar's class is comctl32's, which is not one of the DLLs Windows always takes from
  // System32. Without it the window shows no bar, and says why among the run's lines.
  const win::LibraryHandle comctl32(win::LoadSystemDll(L"comctl32.dll"));
  using Init = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  const auto init = comctl32 ? reinterpret_cast<Init>(reinterpret_cast<void*>(
                                   GetProcAddress(comctl32.get(), "InitCommonControlsEx")))
                             : nullptr;
  const INITCOMMONCONTROLSEX classes{sizeof classes, ICC_PROGRESS_CLASS};
  if (!init || !init(&classes))
    owner.Add(unpacker::ErrorLine(win::Utf8(win::SystemDllFailure(L"comctl32.dll", GetLastError()))));
  Window window(owner);
  if (window.Create()) window.RunMessageLoop();
  return 0;
}

}  // namespace unpacker::win32
