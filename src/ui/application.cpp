#include "application.h"

#include "exceptions.h"
#include "form.h"

#include <core/app_title.h>
#include <core/texts.h>
#include <win/system.h>

#include <objbase.h>

#include <cstdlib>

namespace ui {

TApplication* Application = nullptr;

namespace {
constexpr wchar_t kWindowClass[] = L"TApplication";
}

TApplication::TApplication(HINSTANCE instance)
    : instance_(instance), title_(core::AppTitleFromExePath(win::ModuleFileName(nullptr))) {
  Application = this;

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance_;
  wc.lpszClassName = kWindowClass;
  RegisterClassExW(&wc);

  // A zero-sized window at the screen's centre: visible only as the taskbar entry.
  handle_.reset(CreateWindowExW(0, kWindowClass, title_.c_str(),
                                WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                                GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0,
                                0, nullptr, nullptr, instance_, nullptr));
  if (!handle_) {
    const DWORD error = GetLastError();
    throw EOSError(win::SystemErrorText(error, core::kUnknownSystemError));
  }
}

TApplication::~TApplication() {
  forms_.clear();
  handle_.reset();
  UnregisterClassW(kWindowClass, instance_);  // before its icons go
  if (comInitialized_) CoUninitialize();
  Application = nullptr;
}

void TApplication::Adopt(std::unique_ptr<TForm> form) { forms_.push_back(std::move(form)); }

void TApplication::InitializeCom() {
  if (!comInitialized_) comInitialized_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

int TApplication::Run() {
  TForm* main = MainForm();
  if (!main) return ExitCode;
  main->Show();

  MSG msg;
  bool idle = false;
  for (;;) {
    if (idle) {
      if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
    } else if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // The first time no message waits, the window is drawn and the user can act: what was left
      // for then is done now. First a wait, though it returns at once: a wait, not a peek, is what
      // the system counts as the program being idle (WaitForInputIdle), so the start is over.
      MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
      idle = true;
      // The taskbar entry too: its show costs the start a few milliseconds under Wine, and the user
      // needs the window first. Its window owns the form from the start, so nothing of the form
      // changes now.
      ShowTaskbarEntry();
      main->Idle();
      continue;
    } else if (msg.message == WM_QUIT) {
      break;
    }
    if (main->PreTranslateMessage(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  Teardown();
  return ExitCode;
}

// With its icons, loaded only now: nothing shows them before, and setting a window's icon costs the
// system a conversion of it (under Wine a few milliseconds of the start).
void TApplication::ShowTaskbarEntry() {
  bigIcon_.reset(static_cast<HICON>(LoadImageW(instance_, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                               GetSystemMetrics(SM_CYICON), 0)));
  smallIcon_.reset(static_cast<HICON>(LoadImageW(instance_, L"MAINICON", IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0)));
  SendMessageW(handle_.get(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_.get()));
  SendMessageW(handle_.get(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.get()));
  ShowWindow(handle_.get(), SW_SHOWNOACTIVATE);
}

void TApplication::Terminate() { PostQuitMessage(0); }

void TApplication::Teardown() {
  if (tornDown_) return;
  tornDown_ = true;
  // Off the screen first, then destroyed newest first: the main form's destruction launches.
  for (const auto& form : forms_) ShowWindow(form->Handle(), SW_HIDE);
  ShowWindow(handle_.get(), SW_HIDE);
  while (!forms_.empty()) {
    forms_.back()->BeforeDestruction();
    forms_.pop_back();
  }
}

void TApplication::EndSession() {
  endingSession_ = true;
  Teardown();
  std::exit(ExitCode);
}

void TApplication::Call(const TNotifyEvent& handler, TObject* sender) {
  if (!handler) return;
  try {
    handler(sender);
  } catch (...) {
    HandleException();
  }
}

void TApplication::HandleException() { ShowError(CurrentExceptionText()); }

void TApplication::ShowError(const std::wstring& message) {
  if (endingSession_) return;  // no one to read it, and the system would not wait
  const std::wstring text = core::WithFullStop(message);
  TForm* main = MainForm();
  if (main && IsWindowVisible(main->Handle())) {
    MessageBoxW(main->Handle(), text.c_str(), title_.c_str(), MB_OK | MB_ICONERROR);
    return;
  }
  // No window of ours on screen (a launch that failed at teardown): a box of its own, with its own
  // taskbar entry, brought to the foreground and kept above other windows, so that it is seen.
  MessageBoxW(nullptr, text.c_str(), title_.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
}

LRESULT CALLBACK TApplication::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TForm* main = Application ? Application->MainForm() : nullptr;
  switch (msg) {
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (wParam && Application) Application->EndSession();
      return 0;
    case WM_SYSCOMMAND:
      // Close on the taskbar entry's menu closes the main form, as its close box does.
      if ((wParam & 0xFFF0) == SC_CLOSE) {
        if (main) main->Close();
        return 0;
      }
      break;
    case WM_ACTIVATE:
      // The taskbar entry was chosen: the main form takes the activation.
      if (LOWORD(wParam) != WA_INACTIVE && main && IsWindowVisible(main->Handle())) {
        SetActiveWindow(main->Handle());
        return 0;
      }
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace ui
