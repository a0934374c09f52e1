#pragma once
// The application object: start-up, the event loop, the termination request, the error box for
// failed handlers, the end of logon, and the teardown that destroys the windows.
#include "object.h"

#include <windows.h>

#include <win/handle.h>

#include <memory>
#include <string>
#include <vector>

namespace ui {

class TForm;

class TApplication : public TObject {
 public:
  explicit TApplication(HINSTANCE instance);
  ~TApplication() override;
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  HINSTANCE Instance() const { return instance_; }
  // The hidden application window: carries the taskbar entry and owns every form.
  HWND Handle() const { return handle_.get(); }

  // Makes a form owned by the application; the first one becomes the main form.
  template <typename Form>
  void CreateForm(Form*& reference) {
    auto form = std::make_unique<Form>(*this);
    reference = form.get();
    Adopt(std::move(form));
  }

  // Shows the main form, runs the event loop until the termination request (the first time no
  // message waits, the taskbar entry's show and the main form's Idle), tears down. Returns the
  // process's exit code.
  int Run();

  // Posts the quit message and returns at once.
  void Terminate();

  // Runs a handler, showing anything it throws in the error box.
  void Call(const TNotifyEvent& handler, TObject* sender);
  // Shows the exception in flight in the error box (from inside a catch block).
  void HandleException();
  // The error box: the message with a full stop, the title as caption, the error icon, OK.
  void ShowError(const std::wstring& message);

  int ExitCode = 0;

  // COM on this thread, from the first call until the application ends. Only the accessibility
  // service needs it, and only once a screen reader asks: not part of the start.
  void InitializeCom();

  // The end of the logon: tear down at once and leave the process.
  [[noreturn]] void EndSession();

  TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }

 private:
  void Adopt(std::unique_ptr<TForm> form);
  void ShowTaskbarEntry();
  void Teardown();
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  HINSTANCE instance_;
  std::wstring title_;
  win::IconHandle bigIcon_, smallIcon_;
  win::WindowHandle handle_;
  std::vector<std::unique_ptr<TForm>> forms_;
  bool comInitialized_ = false;
  bool tornDown_ = false;
  bool endingSession_ = false;
};

// The one application object of the process, set while it exists.
extern TApplication* Application;

}  // namespace ui
