// setup.dat: the reference unpacker. The Windows side: the command line, text mode or the window,
// the console, interruptions; the target and its working folder, and the window, have files of
// their own.
//
// A program for the windows subsystem, so that no console window ever flashes up in front of the
// user: a console program started without one (by setup.exe, by a double click) gets a console
// window from the system before its first line runs. It chooses at start: text mode when it has
// somewhere to report (a console it was given or its parent's, or output to a file or pipe), as
// from a console or a script; its own window otherwise.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "arguments.h"
#include "entry_name.h"
#include "extract.h"
#include "messages.h"
#include "progress.h"
#include "progress_window.h"
#include "read_ahead.h"
#include "session.h"
#include "target_folder.h"
#include "view.h"
#include "win_files.h"

#include <win/system.h>

namespace {

using unpacker::Failure;
using unpacker::win32::ProgressWindow;
using unpacker::win32::Shown;
using unpacker::win32::SystemMessage;
using unpacker::win32::TargetFolder;
using unpacker::win32::View;
using win::Utf8;

// A run ended from outside (Ctrl+C, its console closed, the end of the logon) or by the user (the
// window's Storno or close box). The console control handler and the window run on threads of
// their own: they ask the run to stop and, at the end of the logon, wait while the run writes until
// it has tidied up, for the system ends the process once they return.
namespace interruption {

std::atomic<bool> requested{false};
std::atomic<bool> finished{false};
HANDLE settled = nullptr;  // set while nothing needs tidying

void Request() { requested = true; }

void RequestAndWait() {
  requested = true;
  WaitForSingleObject(settled, 10000);
}

BOOL WINAPI Handler(DWORD) {
  if (finished) return FALSE;  // nothing left to stop: end as usual
  RequestAndWait();
  return TRUE;
}

void Install() {
  settled = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  SetConsoleCtrlHandler(Handler, TRUE);
}

void ThrowIfRequested() {
  if (requested) throw Failure(Failure::Kind::Interrupted, unpacker::kInterrupted);
}

// From the first change of the target to the end of the run's tidying.
class Writing {
 public:
  Writing() {
    // Reset before looking, so that a handler that asks after the look waits for the tidying.
    ResetEvent(settled);
    if (requested) {
      SetEvent(settled);
      ThrowIfRequested();
    }
  }
  ~Writing() { SetEvent(settled); }
  Writing(const Writing&) = delete;
  Writing& operator=(const Writing&) = delete;
};

}  // namespace interruption

// Text (UTF-8, as messages.h gives it) to the console as UTF-16, so every name shows; to a file or
// pipe as UTF-8. A progress line is drawn over itself on a console only.
class Console {
 public:
  Console() : out_(GetStdHandle(STD_OUTPUT_HANDLE)) {
    DWORD mode;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleMode(out_, &mode) && GetConsoleScreenBufferInfo(out_, &info)) {
      width_ = static_cast<size_t>(std::max(info.srWindow.Right - info.srWindow.Left, 20));
    }
  }

  void Out(const std::string& line) { Write(STD_OUTPUT_HANDLE, Fitted(line)); }
  void Err(const std::string& line) { Write(STD_ERROR_HANDLE, Fitted(line)); }

  // Replaces the progress line; nothing when output is not a console.
  void Progress(const std::string& utf8) {
    if (!width_) return;
    std::wstring line = win::Widen(utf8);
    line.resize(std::max(line.size(), shownProgress_), L' ');
    shownProgress_ = line.size();
    WriteRaw(out_, L"\r" + line);
  }

  size_t width() const { return width_; }

 private:
  // On a console, broken at blanks where the window would cut a word or a number.
  std::wstring Fitted(const std::string& line) const {
    if (!width_) return win::Widen(line) + L"\r\n";
    std::wstring text;
    for (const std::string& part : unpacker::WrappedLines(line, width_)) text += win::Widen(part) + L"\r\n";
    return text;
  }

  void Write(DWORD which, const std::wstring& text) {
    if (shownProgress_) {  // the line goes: messages start at the left edge
      WriteRaw(out_, L"\r" + std::wstring(shownProgress_, L' ') + L"\r");
      shownProgress_ = 0;
    }
    WriteRaw(GetStdHandle(which), text);
  }

  static void WriteRaw(HANDLE handle, const std::wstring& text) {
    DWORD mode, written;
    if (GetConsoleMode(handle, &mode)) {
      WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    } else {
      const std::string bytes = Utf8(text);
      WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
  }

  HANDLE out_;
  size_t width_ = 0;          // of a console's window, less one; 0 when output is not a console
  size_t shownProgress_ = 0;  // characters of the progress line on screen
};

// Text mode: the lines on the console, or in a file or pipe; the progress line on a console only.
class ConsoleView : public View {
 public:
  explicit ConsoleView(Console& console) : console_(console) {}
  void Out(const std::string& line) override { console_.Out(line); }
  void Err(const std::string& line) override { console_.Err(line); }
  bool ShowsProgress() const override { return console_.width() != 0; }
  void Progress(const unpacker::ProgressState& state) override {
    console_.Progress(unpacker::ProgressText(state, console_.width()));
  }

 private:
  Console& console_;
};

class ArchiveFile : public unpacker::ByteSource {
 public:
  // Shared for reading only, so that nobody changes it while it is read.
  explicit ArchiveFile(const std::wstring& path)
      : path_(path),
        file_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {
    if (!file_) throw Failed(unpacker::kCannotOpenArchive);
    LARGE_INTEGER size;
    // Only a file has a size to measure the reading by; what a pipe says is what it holds now.
    if (GetFileType(file_.get()) == FILE_TYPE_DISK && GetFileSizeEx(file_.get(), &size)) {
      size_ = static_cast<uint64_t>(size.QuadPart);
    }
  }

  size_t Read(unsigned char* buffer, size_t size) override {
    interruption::ThrowIfRequested();
    DWORD got = 0;
    if (!ReadFile(file_.get(), buffer, static_cast<DWORD>(size), &got, nullptr)) {
      // An archive read from a pipe ends when its writer closes it; one cut short fails the checks.
      if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
      throw Failed(unpacker::kCannotReadArchive);
    }
    read_ += got;
    return got;
  }

  uint64_t read() const { return read_; }
  uint64_t size() const { return size_; }

 private:
  Failure Failed(const char* what) const {
    const DWORD code = GetLastError();
    return Failure(Failure::Kind::Read, unpacker::FileFailure(what, Shown(path_), SystemMessage(code)), code);
  }

  std::wstring path_;
  win::FileHandle file_;
  std::atomic<uint64_t> read_{0};  // by the thread that inflates; for the progress
  uint64_t size_ = 0;
};

class ViewReporter : public unpacker::Reporter {
 public:
  explicit ViewReporter(View& view) : view_(view) {}

  // Until the totals are known, the progress is the share of the archive read.
  void Follow(const ArchiveFile& archive) { archive_ = &archive; }

  void Refused(const std::string& name, const std::string& reason) override {
    view_.Err(unpacker::RefusedLine(name, reason));
  }

  void Writing(const unpacker::Survey& survey) override {
    writing_ = true;
    state_.totalBytes = survey.bytes;
    state_.totalFiles = survey.files;
  }

  void Progress(uint64_t bytes, uint64_t files, const std::vector<std::string>& current) override {
    // Zeros written for a hole read nothing from the archive: a stop is noticed here as well.
    if (!writing_) interruption::ThrowIfRequested();
    state_.bytes = bytes;
    state_.files = files;
    if (!view_.ShowsProgress() || !throttle_.Due(GetTickCount64())) return;
    if (archive_) {
      state_.archiveRead = archive_->read();
      state_.archiveSize = archive_->size();
    }
    state_.current.clear();
    for (const std::string& part : current) state_.current += (state_.current.empty() ? "" : "\\") + part;
    state_.current = unpacker::Escaped(state_.current);
    view_.Progress(state_);
  }

  void NotWritten(const std::vector<std::string>&, const std::string& message) override {
    view_.Err(unpacker::ErrorLine(message));
  }

  bool writing() const { return writing_; }
  const unpacker::ProgressState& state() const { return state_; }

 private:
  View& view_;
  const ArchiveFile* archive_ = nullptr;
  unpacker::ProgressState state_;
  unpacker::Throttle throttle_;
  bool writing_ = false;
};

int Run(View& view, const std::optional<unpacker::Command>& command) {
  if (!command) {
    view.Err(unpacker::kUsageText);
    return unpacker::kExitUsage;
  }
  const ULONGLONG start = GetTickCount64();
  ViewReporter reporter(view);
  try {
    ArchiveFile archive(command->archive);
    reporter.Follow(archive);
    TargetFolder target(command->target);
    view.Out(unpacker::UnpackingLine(Shown(command->archive), Shown(target.shown())));
    unpacker::Summary summary;
    {
      interruption::Writing writing;
      unpacker::ArchiveReadAhead inflating(archive);
      summary = unpacker::Extract(inflating, target, reporter);
    }
    view.Out(unpacker::SummaryLine(summary.files, summary.bytes, Shown(target.shown()), GetTickCount64() - start));
    for (const std::string& link : summary.links) view.Out(unpacker::ReplacedLinkLine(link));
    if (summary.notWritten > 0) {
      view.Err(unpacker::NotWrittenCountLine(summary.notWritten));
      return unpacker::kExitFailed;
    }
    if (summary.refused > 0) {
      view.Err(unpacker::RefusedCountLine(summary.refused));
      return unpacker::kExitRefused;
    }
    view.Out(unpacker::kDoneLine);
    return unpacker::kExitDone;
  } catch (const Failure& failure) {
    view.Err(unpacker::ErrorLine(failure.what()));
    if (!reporter.writing()) {
      view.Err(unpacker::kNothingWrittenLine);
    } else {
      view.Err(unpacker::kNotAllMovedLine);
    }
    const std::string advice = unpacker::Advice(failure, unpacker::RunsElevated());
    if (!advice.empty()) view.Err(advice);
  } catch (const std::bad_alloc&) {
    view.Err(unpacker::kOutOfMemoryLine);
  } catch (const std::exception& error) {
    view.Err(unpacker::UnexpectedFailureLine(Shown(win::Widen(error.what()))));
  }
  return unpacker::kExitFailed;
}

// Text mode when the run has somewhere to report: a console (one it was given, or its parent's,
// as from a console window), or output to a file or pipe. Started by setup.exe or by a double
// click it has neither, and no standard handles.
bool SomewhereToReport() {
  if (GetConsoleWindow()) return true;
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out && out != INVALID_HANDLE_VALUE && GetFileType(out) != FILE_TYPE_UNKNOWN) return true;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
  // The standard handles of a program of the windows subsystem are its starter's, if any: none when
  // a console program started it, so the console's own are taken.
  const std::pair<DWORD, const wchar_t*> handles[] = {
      {STD_INPUT_HANDLE, L"CONIN$"}, {STD_OUTPUT_HANDLE, L"CONOUT$"}, {STD_ERROR_HANDLE, L"CONOUT$"}};
  for (const auto& [which, name] : handles) {
    const HANDLE given = GetStdHandle(which);
    if (given && given != INVALID_HANDLE_VALUE && GetFileType(given) != FILE_TYPE_UNKNOWN) continue;
    // For the life of the process, as standard handles are.
    SetStdHandle(which, CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
  }
  return true;
}

int RunInTextMode(const std::optional<unpacker::Command>& command) {
  Console console;
  ConsoleView view(console);
  const int code = Run(view, command);
  interruption::finished = true;
  return code;
}

// The window's heading names the target as the user typed it.
int RunInWindow(const std::optional<unpacker::Command>& command) {
  ProgressWindow window(command ? unpacker::UnpackingLine(Shown(command->archive), Shown(command->target)) : "",
                        {interruption::Request, interruption::RequestAndWait});
  const int code = Run(window, command);
  interruption::finished = true;
  window.Finished(code);
  return code;  // once the user has closed the window
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // DLLs come from System32 only, never from the folder of the program or the archive (a medium
  // anybody may have written to).
  win::RestrictDllSearch();
  interruption::Install();
  const std::optional<unpacker::Command> command =
      unpacker::ParseArguments(std::vector<std::wstring>(argv + std::min(argc, 1), argv + argc));
  return SomewhereToReport() ? RunInTextMode(command) : RunInWindow(command);
}
