#pragma once
// The unpacker's own window, for a run started with nowhere to report to (by setup.exe, or by a
// double click): what goes where, a progress bar, the file being written, the amounts and the time
// left, the run's lines in a box the user can scroll and copy, and Storno. At the end it stays with
// the result until the user closes it.
//
// It lives on a thread of its own and draws a few times a second from a copy of the run's state,
// so the run never waits for it: the run's side only takes a lock for a moment to leave a copy.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include <win/handle.h>

#include "view.h"

namespace unpacker::win32 {

class ProgressWindow : public View {
 public:
  // What the window asks of the run, from its own thread.
  struct Stop {
    bool (*request)();         // the user confirmed Storno or closed the window: stop soon (false: too late)
    void (*requestAndWait)();  // the logon ends: stop, and return once the run has tidied up
  };

  // Shows the window (in front, with the keyboard) on its thread; the title and the heading say what
  // goes where.
  ProgressWindow(const std::string& title, const std::string& heading, Stop stop);
  // Waits until the user has closed the window.
  ~ProgressWindow() override;
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  void Out(const std::string& line) override { Add(line); }
  void Err(const std::string& line) override { Add(line); }
  bool ShowsProgress() const override { return true; }
  void Progress(const ProgressState& state) override;
  void Placing() override;
  void Stopped() override;
  // The run has ended with the exit code: the window shows the result and waits for the user.
  void Finished(int exitCode);

 private:
  class Window;
  // What the run leaves for the window, behind the lock.
  struct Shared {
    SRWLOCK lock = SRWLOCK_INIT;
    ProgressState progress;
    bool progressChanged = false;
    std::vector<std::string> lines;  // not shown yet
    std::optional<int> exitCode;
    bool placing = false, stopped = false;
  };

  void Add(const std::string& line);
  static DWORD WINAPI Thread(void* self);

  std::string title_, heading_;
  Stop stop_;
  Shared shared_;
  win::KernelHandle thread_;
};

}  // namespace unpacker::win32
