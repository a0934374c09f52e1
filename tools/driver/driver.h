#pragma once
// Driving a program's windows as a user would, for the end-to-end tests and the run command's
// helper: start it, find its window, click, type, read texts and pixels, answer its message boxes,
// wait for its end. Runs under Wine in the same prefix and desktop as the program. Failures throw
// std::runtime_error with a readable message.
#include <windows.h>

#include <win/folder_removal.h>
#include <win/folders.h>
#include <win/handle.h>
#include <win/system.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace win {
// CreateToolhelp32Snapshot's handles, which the driver and the tests take and neither program does;
// owned beside the others of win/handle.h.
using SnapshotHandle = FileHandle;
}  // namespace win

namespace e2e {

using win::SystemErrorText;
using win::Utf8;
using win::Widen;

using namespace std::chrono_literals;
using Duration = std::chrono::milliseconds;

// How many times slower than the host's Wine the tests' machine runs programs: the build says (the
// VM that runs the 32-bit build emulates its processor). Every wait for something expected is that
// many times longer.
#ifndef E2E_SLOWDOWN
#define E2E_SLOWDOWN 1
#endif
inline constexpr int kSlowdown = E2E_SLOWDOWN;

// Long enough for a slow machine; the waits end as soon as their condition holds.
inline constexpr Duration kTimeout = 10s * kSlowdown;
// For a message sent to another process's window: as long as it may take to answer. Sent without
// SMTO_ABORTIFHUNG, as Wine counts a thread hung after 5 s without reading its messages, which a
// program starting up under emulation can take.
inline constexpr UINT kMessageTimeoutMs = 5000 * kSlowdown;

// Polls cond until it holds or the timeout passes; returns whether it held.
template <class Condition>
bool WaitUntil(Condition cond, Duration timeout = kTimeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (cond()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    Sleep(20);
  }
}

// A program started for a test. It runs in a job of its own, so whatever it starts in turn is
// counted and awaited, and all of it is ended when the object goes.
class Process {
 public:
  using Environment = std::vector<std::pair<std::wstring, std::wstring>>;

  // Starts exe with no arguments in workingDir (empty: the test's own), with the test's environment
  // plus extraEnv.
  static Process Start(const std::wstring& exe, const std::wstring& workingDir,
                       const Environment& extraEnv = {});
  // Starts it as StartWithoutConsole does, with the extra variables, but on a kernel32 without the
  // function named, as an older Windows's is (SetDefaultDllDirectories: Vista, 7 without its
  // update): the name is taken out of kernel32's exports in the process before any of the program
  // runs, so that a look-up finds none.
  static Process StartWithoutFunction(const std::wstring& exe, const std::wstring& workingDir,
                                      const Environment& extraEnv, const std::string& kernel32Function);
  // Starts it as the desktop does, with no console. Wine would otherwise attach it to the test's
  // own console, and a console program it starts would share that one instead of getting its own.
  // A program that asks for its starter's console (AttachConsole) still gets the test's, which
  // Wine gives the test when it runs from a terminal: a test that needs none frees it first.
  static Process StartWithoutConsole(const std::wstring& exe, const std::wstring& workingDir);

  DWORD Id() const { return id_; }
  // The exit code once it has ended, or nothing if it is still running after the timeout.
  std::optional<DWORD> WaitForExit(Duration timeout = kTimeout) const;
  bool Running() const;
  // Waits until it and everything it started have ended; returns whether they did.
  bool WaitForJob(Duration timeout = kTimeout) const;
  // How many processes it has started (directly or not) so far.
  DWORD ProcessesStarted() const;

 private:
  static Process Launch(const std::wstring& exe, const std::wstring& workingDir, const Environment& extraEnv,
                        DWORD creationFlags, const std::string& hiddenFunction = {});
  Process(win::KernelHandle job, win::KernelHandle process, DWORD id)
      : job_(std::move(job)), process_(std::move(process)), id_(id) {}
  win::KernelHandle job_;  // declared first: closing it last ends whatever is left
  win::KernelHandle process_;
  DWORD id_;
};

// A process's exit code once it has ended, or nothing if it is still running after the timeout.
std::optional<DWORD> WaitForExit(HANDLE process, Duration timeout = kTimeout);

// Runs a command line (program and arguments) to its end; its exit code, or nothing on timeout,
// when the program is ended so that it does not outlive the test.
std::optional<DWORD> RunToEnd(const std::wstring& commandLine, Duration timeout = kTimeout);

// The unpacker a program started (setup.exe, cmd.exe): a process named setup.dat whose parent is
// that program, opened to wait for it or end it; none if there is none.
win::KernelHandle FindUnpacker(DWORD setupId);
// A console window titled "Setup – rozbalování" (the unpacker's text mode in a test), once it
// appears; null if none does.
HWND WaitForUnpackerConsole(Duration timeout = kTimeout);

// The unpacker's own window and its controls, once it shows.
struct UnpackerWindow {
  HWND window = nullptr;
  HWND heading = nullptr;   // what goes where
  HWND bar = nullptr;       // the progress bar
  HWND file = nullptr;      // the file being written
  HWND amount = nullptr;    // the amounts and the time left; the result at the end
  HWND messages = nullptr;  // the run's lines
  HWND button = nullptr;    // Storno, then Zavřít
};
UnpackerWindow WaitForUnpackerWindow(DWORD processId, Duration timeout = kTimeout);

// Ends the logon for one process as the system does: asks each of its top-level windows (hidden
// ones too) whether the logon may end, then tells each whether it ends. Returns whether all agreed.
bool EndSession(DWORD processId);

// The process's visible top-level window of that class (and title, unless null), once it appears.
HWND WaitForWindow(DWORD processId, const wchar_t* className, const wchar_t* title,
                   Duration timeout = kTimeout);
// The process's visible top-level window of that class now, or null.
HWND FindProcessWindow(DWORD processId, const wchar_t* className, const wchar_t* title = nullptr);
// The direct children of a window with that class, in z-order.
std::vector<HWND> ChildWindows(HWND parent, const wchar_t* className);
// The one direct child of that class; throws if there is none or more than one.
HWND OnlyChild(HWND parent, const wchar_t* className);
// A window's rectangle on the screen, its frame included.
RECT ScreenRectOf(HWND window);
std::wstring ClassOf(HWND window);
// A window's text read with WM_GETTEXT (works across processes, unlike GetWindowTextW).
std::wstring TextOf(HWND window);
// The window that has the keyboard focus in the thread that owns window.
HWND FocusOf(HWND window);

// Brings the window to the foreground so that keys reach it.
void Activate(HWND window);
// A left click (two: a double-click) at a point of the window's client area, which must be on the
// window or one of its children: the window under the point comes to the foreground and gets the
// mouse's messages for the clicks (posted: see ClickAt in driver.cpp for why).
void ClickClient(HWND window, POINT clientPoint, int clicks = 1);
// Clicks the middle of a (child) window.
void ClickCentre(HWND window);
// Clicks the close box on the window's caption.
void ClickCloseBox(HWND window);
// Presses the keys in order and releases them in reverse: {VK_MENU, 'R'} is Alt+R.
void PressKeys(std::initializer_list<WORD> keys);
// Types the text character by character as Unicode input.
void TypeText(const std::wstring& text);
// Replaces an edit control's text as a user does: clicks into it, selects all of it, types over it
// (or deletes it for no text). Throws unless the control then reads text.
void ReplaceText(HWND edit, const std::wstring& text);

// Moves the pointer there as a mouse moves it, so the windows under it hear of it. Under Wine's
// desktop the X server's late report of an earlier move can put the pointer back where it was, so
// it is moved again until it stays.
void MoveMouse(POINT to);
// Sends a mouse button's input (MOUSEEVENTF_LEFTDOWN, ...) where the pointer is.
void MouseButton(DWORD flags);

// A message box (dialog class "#32770") of the process.
struct MessageBoxInfo {
  HWND window = nullptr;
  std::wstring caption;
  std::wstring text;
  bool errorIcon = false;  // the icon shown is the system's error icon
  std::vector<std::wstring> buttons;
};
std::optional<MessageBoxInfo> WaitForMessageBox(DWORD processId, Duration timeout = kTimeout);
// Clicks the box's button that reads text ("OK").
void ClickButton(HWND box, const std::wstring& text);

// Screen pixels, read from the screen as drawn.
struct Capture {
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;  // row by row from the top
  COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
Capture CaptureScreen(const RECT& rect);
Capture CaptureClient(HWND window);
// Writes the pixels as a 24-bit BMP file.
void WriteBmp(const std::wstring& path, const Capture& capture);

// What one start of the recording stand-in saw (see recorder.cpp).
struct Record {
  std::wstring module;
  std::wstring commandLine;
  std::vector<std::wstring> argv;
  std::wstring workingDir;
  bool showFlag = false;
  int show = -1;
  int visibleSetupWindows = -1;
};
// The complete records in the file, oldest first; none if the file does not exist.
std::vector<Record> ReadRecords(const std::wstring& file);

// Files and folders for a test.
void MakeFolder(const std::wstring& path);  // with its missing parents
void CopyFileTo(const std::wstring& from, const std::wstring& to);
void WriteBytes(const std::wstring& path, const std::string& bytes);
std::string ReadBytes(const std::wstring& path);
bool FileExists(const std::wstring& path);
using win::RemoveTree;
// Visits every file and folder below the folder, each folder after what it holds, with its path
// relative to the folder ("sub\\name") and what the search found for it.
using Visitor = std::function<void(const std::wstring& relative, const WIN32_FIND_DATAW& found)>;
void ForEachBelow(const std::wstring& folder, const Visitor& visit);
// A path in a folder, which may end with a backslash as a drive's root does.
std::wstring Join(const std::wstring& folder, const std::wstring& name);
// A path of the build tree (a Unix path from the build) as Wine names it, e.g. Z:\work\....
std::wstring DosPath(const char* unixPath);

}  // namespace e2e
