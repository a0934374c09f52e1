// setup.dat: the reference unpacker. The Windows side: the command line, the console, interruptions;
// the target and its working folder have files of their own.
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
#include "read_ahead.h"
#include "session.h"
#include "target_folder.h"
#include "win_files.h"

#include <win/system.h>

namespace {

using unpacker::Failure;
using unpacker::win32::Shown;
using unpacker::win32::SystemMessage;
using unpacker::win32::TargetFolder;
using win::Utf8;

// A run ended from outside (Ctrl+C, its console closed, the end of the logon). The console control
// handler runs on a thread of its own: it asks the run to stop and, while the run writes, waits
// until it has tidied up, for the system ends the process once the handler returns.
namespace interruption {

std::atomic<bool> requested{false};
std::atomic<bool> finished{false};
HANDLE settled = nullptr;  // set while nothing needs tidying

BOOL WINAPI Handler(DWORD) {
  if (finished) return FALSE;  // only the final key press is awaited: end as usual
  requested = true;
  WaitForSingleObject(settled, 10000);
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

  // Whether the console was made for this process alone, as when a GUI program starts it: then its
  // window closes with the process, and the user needs a moment to read it.
  static bool OwnConsole() {
    DWORD ids[2];
    return GetConsoleProcessList(ids, 2) == 1;
  }

  // Waits for a key press in the console; returns at once when input is not a console.
  static void WaitForKey() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode;
    if (!GetConsoleMode(input, &mode)) return;
    FlushConsoleInputBuffer(input);  // keys pressed while unpacking do not count
    for (;;) {
      INPUT_RECORD record;
      DWORD read = 0;
      if (!ReadConsoleInputW(input, &record, 1, &read)) return;
      if (read == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) {
        const WORD key = record.Event.KeyEvent.wVirtualKeyCode;
        if (key != VK_SHIFT && key != VK_CONTROL && key != VK_MENU) return;
      }
    }
  }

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

class ArchiveFile : public unpacker::ByteSource {
 public:
  // Shared for reading only, so that nobody changes it while it is read.
  explicit ArchiveFile(const std::wstring& path)
      : path_(path),
        file_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {
    if (!file_) throw Failed(unpacker::kCannotOpenArchive);
    LARGE_INTEGER size;
    if (GetFileSizeEx(file_.get(), &size)) size_ = static_cast<uint64_t>(size.QuadPart);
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

class ConsoleReporter : public unpacker::Reporter {
 public:
  explicit ConsoleReporter(Console& console) : console_(console) {}

  // Until the totals are known, the progress is the share of the archive read.
  void Follow(const ArchiveFile& archive) { archive_ = &archive; }

  void Refused(const std::string& name, const std::string& reason) override {
    console_.Err(unpacker::RefusedLine(name, reason));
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
    if (!console_.width() || !throttle_.Due(GetTickCount64())) return;
    if (archive_) {
      state_.archiveRead = archive_->read();
      state_.archiveSize = archive_->size();
    }
    state_.current.clear();
    for (const std::string& part : current) state_.current += (state_.current.empty() ? "" : "\\") + part;
    state_.current = unpacker::Escaped(state_.current);
    console_.Progress(unpacker::ProgressText(state_, console_.width()));
  }

  void NotWritten(const std::vector<std::string>&, const std::string& message) override {
    console_.Err(unpacker::ErrorLine(message));
  }

  bool writing() const { return writing_; }
  const unpacker::ProgressState& state() const { return state_; }

 private:
  Console& console_;
  const ArchiveFile* archive_ = nullptr;
  unpacker::ProgressState state_;
  unpacker::Throttle throttle_;
  bool writing_ = false;
};

int Run(Console& console, const std::vector<std::wstring>& args) {
  const std::optional<unpacker::Command> command = unpacker::ParseArguments(args);
  if (!command) {
    console.Err(unpacker::kUsageText);
    return unpacker::kExitUsage;
  }
  const ULONGLONG start = GetTickCount64();
  ConsoleReporter reporter(console);
  try {
    ArchiveFile archive(command->archive);
    reporter.Follow(archive);
    TargetFolder target(command->target);
    console.Out(unpacker::UnpackingLine(Shown(command->archive), Shown(target.shown())));
    unpacker::Summary summary;
    {
      interruption::Writing writing;
      unpacker::ArchiveReadAhead inflating(archive);
      summary = unpacker::Extract(inflating, target, reporter);
    }
    console.Out(unpacker::SummaryLine(summary.files, summary.bytes, Shown(target.shown()), GetTickCount64() - start));
    for (const std::string& link : summary.links) console.Out(unpacker::ReplacedLinkLine(link));
    if (summary.notWritten > 0) {
      console.Err(unpacker::NotWrittenCountLine(summary.notWritten));
      return unpacker::kExitFailed;
    }
    if (summary.refused > 0) {
      console.Err(unpacker::RefusedCountLine(summary.refused));
      return unpacker::kExitRefused;
    }
    console.Out(unpacker::kDoneLine);
    return unpacker::kExitDone;
  } catch (const Failure& failure) {
    console.Err(unpacker::ErrorLine(failure.what()));
    if (!reporter.writing()) {
      console.Err(unpacker::kNothingWrittenLine);
    } else {
      console.Err(unpacker::kNotAllMovedLine);
    }
    const std::string advice = unpacker::Advice(failure, unpacker::RunsElevated());
    if (!advice.empty()) console.Err(advice);
  } catch (const std::bad_alloc&) {
    console.Err(unpacker::kOutOfMemoryLine);
  } catch (const std::exception& error) {
    console.Err(unpacker::UnexpectedFailureLine(Shown(win::Widen(error.what()))));
  }
  return unpacker::kExitFailed;
}

// DLLs are taken from System32 only, never from the folder of the program or the archive (a
// medium anybody may have written to). Looked up, since Windows before 8 may lack the call.
void RestrictDllSearch() {
  using SetDirectories = BOOL(WINAPI*)(DWORD);
  const auto set = reinterpret_cast<SetDirectories>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
  if (set) set(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  RestrictDllSearch();
  interruption::Install();
  Console console;
  const bool ownConsole = Console::OwnConsole();
  if (ownConsole) {
    SetConsoleTitleW(win::Widen(unpacker::kConsoleTitle).c_str());
    unpacker::BringConsoleToFront();
  }
  const int code = Run(console, std::vector<std::wstring>(argv + std::min(argc, 1), argv + argc));
  interruption::finished = true;
  if (ownConsole) {
    console.Out("");
    console.Out(unpacker::kPressAKeyLine);
    Console::WaitForKey();
  }
  return code;
}
