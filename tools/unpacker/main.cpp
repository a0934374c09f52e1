// setup.dat: the reference unpacker. The Windows side: the command line, the files, the console.
#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "arguments.h"
#include "entry_name.h"
#include "extract.h"
#include "messages.h"
#include "progress.h"
#include "read_ahead.h"
#include "session.h"

#include <win/folders.h>
#include <win/system.h>

namespace {

using unpacker::Failure;
using win::Utf8;

struct Handle {
  HANDLE value = INVALID_HANDLE_VALUE;
  Handle() = default;
  explicit Handle(HANDLE h) : value(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Close(); }
  bool Close() {
    const bool ok = value == INVALID_HANDLE_VALUE || CloseHandle(value);
    value = INVALID_HANDLE_VALUE;
    return ok;
  }
};

// A path or name for a message: nothing in it can steer the console.
std::wstring Shown(const std::wstring& path) { return win::Widen(unpacker::Escaped(Utf8(path))); }

// The system's text for a code, to end a sentence of ours.
std::wstring SystemMessage(DWORD code) {
  std::wstring message = win::SystemErrorText(code, L"chyba ");
  if (!message.empty() && message.back() == L'.') message.pop_back();
  return message;
}

Failure WriteFailure(const std::wstring& what, const std::wstring& path, DWORD code) {
  return Failure(Failure::Kind::Write, Utf8(what + L" " + Shown(path) + L": " + SystemMessage(code) + L"."), code);
}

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
  if (requested) throw Failure(Failure::Kind::Interrupted, "Rozbalování bylo přerušeno.");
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

// Text to the console as UTF-16, so every name shows; to a file or pipe as UTF-8. A progress line
// is drawn over itself on a console only.
class Console {
 public:
  Console() : out_(GetStdHandle(STD_OUTPUT_HANDLE)) {
    DWORD mode;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleMode(out_, &mode) && GetConsoleScreenBufferInfo(out_, &info)) {
      width_ = static_cast<size_t>(std::max(info.srWindow.Right - info.srWindow.Left, 20));
    }
  }

  void Out(const std::wstring& line) { Write(STD_OUTPUT_HANDLE, Fitted(line)); }
  void Err(const std::wstring& line) { Write(STD_ERROR_HANDLE, Fitted(line)); }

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
  std::wstring Fitted(const std::wstring& line) const {
    if (!width_) return line + L"\r\n";
    std::wstring text;
    for (const std::string& part : unpacker::WrappedLines(Utf8(line), width_)) text += win::Widen(part) + L"\r\n";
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
  // Shared for reading only, so that nobody changes it between the two readings.
  explicit ArchiveFile(const std::wstring& path)
      : path_(path),
        file_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {
    if (file_.value == INVALID_HANDLE_VALUE) throw Failed(L"Archiv nelze otevřít:");
    LARGE_INTEGER size;
    if (GetFileSizeEx(file_.value, &size)) size_ = static_cast<uint64_t>(size.QuadPart);
  }

  size_t Read(unsigned char* buffer, size_t size) override {
    interruption::ThrowIfRequested();
    DWORD got = 0;
    if (!ReadFile(file_.value, buffer, static_cast<DWORD>(size), &got, nullptr)) {
      throw Failed(L"Archiv nelze číst:");
    }
    read_ += got;
    return got;
  }

  void Rewind() override {
    if (!SetFilePointerEx(file_.value, LARGE_INTEGER{}, nullptr, FILE_BEGIN)) throw Failed(L"Archiv nelze číst:");
    read_ = 0;
  }

  uint64_t read() const { return read_; }
  uint64_t size() const { return size_; }

 private:
  Failure Failed(const std::wstring& what) const {
    const DWORD code = GetLastError();
    return Failure(Failure::Kind::Read, Utf8(what + L" " + Shown(path_) + L": " + SystemMessage(code) + L"."), code);
  }

  std::wstring path_;
  Handle file_;
  std::atomic<uint64_t> read_{0};  // in this reading, by the thread that inflates; for the progress
  uint64_t size_ = 0;
};

// Marks an open file to be deleted when its last handle closes, or takes the mark away. The system
// closes the handles of a process however it ends, so a file marked while it is written never
// stays incomplete.
bool MarkForDeletion(HANDLE file, bool remove) {
  struct {
    BOOLEAN DeleteFile;
  } disposition{remove};
  IO_STATUS_BLOCK status{};
  return NT_SUCCESS(NtSetInformationFile(file, &status, &disposition, sizeof disposition,
                                         static_cast<FILE_INFORMATION_CLASS>(13)));  // FileDispositionInformation
}

// How a file goes that does not become complete: the system deletes it on close, as it was marked;
// it goes with the place it was staged in; or it is deleted by name.
enum class Undo { Mark, Place, Delete };

class WinFile : public unpacker::OutputFile {
 public:
  // `left`: the bytes still to come.
  WinFile(HANDLE file, std::wstring path, std::wstring shown, Undo undo, uint64_t left)
      : file_(file), path_(std::move(path)), shown_(std::move(shown)), undo_(undo), left_(left) {
    CloseIfWhole();
  }

  ~WinFile() override {
    if (completed_) return;
    file_.Close();
    if (undo_ == Undo::Delete) DeleteFileW(path_.c_str());
  }

  void Write(const unsigned char* data, size_t size) override {
    while (size > 0) {
      DWORD written = 0;
      if (!WriteFile(file_.value, data, static_cast<DWORD>(size), &written, nullptr) || written == 0) {
        throw WriteFailure(L"Soubor nelze zapsat:", shown_, GetLastError());
      }
      data += written;
      size -= written;
      left_ -= std::min<uint64_t>(left_, written);
    }
    CloseIfWhole();
  }

  void Complete() override {
    if ((undo_ == Undo::Mark && !MarkForDeletion(file_.value, false)) || !file_.Close()) {
      throw WriteFailure(L"Soubor nelze zapsat:", shown_, GetLastError());
    }
    completed_ = true;
  }

 private:
  // A file without the mark need not stay open until the archive has checked out. Closing it at
  // once holds no descriptor per file; a staged one needs not even its names any more, which
  // keeps a product of many files small in memory.
  void CloseIfWhole() {
    if (undo_ == Undo::Mark || left_ > 0) return;
    if (!file_.Close()) throw WriteFailure(L"Soubor nelze zapsat:", shown_, GetLastError());
    if (undo_ == Undo::Place) {
      std::wstring().swap(path_);
      std::wstring().swap(shown_);
    }
  }

  Handle file_;
  std::wstring path_, shown_;  // the "\\?\" path, and the path for messages
  Undo undo_;
  uint64_t left_;
  bool completed_ = false;
};

// The part of a "\\?\" path that names the volume: "\\?\D:", "\\?\UNC\server\share", "\\?\Volume{..}".
size_t VolumeLength(const std::wstring& path) {
  size_t end;
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
    const size_t share = path.find(L'\\', 8);
    end = share == std::wstring::npos ? share : path.find(L'\\', share + 1);
  } else {
    end = path.find(L'\\', 4);
  }
  return end == std::wstring::npos ? path.size() : end;
}

// A "\\?\" path as the user knows it.
std::wstring WithoutPrefix(const std::wstring& path) {
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + path.substr(8);
  if (path.size() >= 6 && path[5] == L':') return path.substr(4);
  return path;
}

// The target folder, reached through "\\?\" paths so that deep products are not cut at 260
// characters. The target is read by Windows' own rules first (trailing dots and blanks of its parts
// go, "." and ".." are resolved); entry names have been checked, so nothing below it relies on the
// normalisation those paths skip.
class TargetFolder : public unpacker::Output {
 public:
  explicit TargetFolder(const std::wstring& target) : shown_(target) {
    if (shown_.back() != L'\\' && shown_.back() != L'/') shown_ += L'\\';
    const DWORD length = GetFullPathNameW(target.c_str(), 0, nullptr, nullptr);
    std::wstring full(length, L'\0');
    if (!length || !GetFullPathNameW(target.c_str(), length, &full[0], nullptr)) {
      throw WriteFailure(L"Cílovou složku nelze použít:", target, GetLastError());
    }
    full.resize(full.find(L'\0'));
    if (full.compare(0, 4, L"\\\\?\\") == 0 || full.compare(0, 4, L"\\\\.\\") == 0) {
      root_ = L"\\\\?\\" + full.substr(4);  // a device path names the same place
    } else if (full.compare(0, 2, L"\\\\") == 0) {
      root_ = L"\\\\?\\UNC\\" + full.substr(2);
    } else {
      root_ = L"\\\\?\\" + full;
    }
    volumeLength_ = VolumeLength(root_);
    root_ = root_.substr(0, volumeLength_) + TrimmedParts(root_.substr(volumeLength_));
    RefuseDevices(target);
    volumeRoot_ = WithoutPrefix(root_.substr(0, volumeLength_)) + L'\\';
    PrepareStaging();
  }

  size_t RootUnits() const override { return root_.size(); }

  uint64_t ClusterSize() const override {
    DWORD sectorsPerCluster, bytesPerSector, freeClusters, clusters;
    if (!GetDiskFreeSpaceW(volumeRoot_.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters)) {
      return 4096;
    }
    return std::max<uint64_t>(uint64_t{sectorsPerCluster} * bytesPerSector, 1);
  }

  uint64_t FreeRoom() const override {
    ULARGE_INTEGER available, total, free;
    if (!GetDiskFreeSpaceExW(volumeRoot_.c_str(), &available, &total, &free)) return UINT64_MAX;
    return available.QuadPart;
  }

  void MakeTarget() override { Ensure(root_); }

  bool MakeFolder(const std::vector<std::string>& parts) override {
    if (NamesStaging(parts)) return false;
    Stage();
    Ensure(PathOf(parts, parts.size()));
    return true;
  }

  std::unique_ptr<unpacker::OutputFile> Create(const std::vector<std::string>& parts, uint64_t size,
                                               bool replace) override {
    if (NamesStaging(parts)) return nullptr;
    // Descriptors of files held open: a product's files, well within what a process may keep open
    // (Wine needs one for each).
    constexpr int kMaxHeld = 8192;
    const bool marking = staging_.empty() && size > 0;
    if (!replace && marking && held_ >= kMaxHeld) return nullptr;
    const std::wstring path = PathOf(parts, parts.size());
    try {
      Stage();
      Ensure(PathOf(parts, parts.size() - 1));
    } catch (const Failure&) {
      if (replace) throw;
      return nullptr;  // the second reading tries again and says why
    }
    HANDLE file = Open(path, replace ? CREATE_ALWAYS : CREATE_NEW);
    if (file == INVALID_HANDLE_VALUE && !replace) return nullptr;
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
      // Overwriting without asking covers a read-only, hidden or system file too.
      const DWORD attributes = GetFileAttributesW(path.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
          (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) &&
          SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL)) {
        file = Open(path, CREATE_ALWAYS);
      } else {
        SetLastError(ERROR_ACCESS_DENIED);
      }
    }
    if (file == INVALID_HANDLE_VALUE) throw WriteFailure(L"Soubor nelze založit:", Shown(parts), GetLastError());
    // An empty file is complete as soon as it exists.
    Undo undo = staging_.empty() ? Undo::Delete : Undo::Place;
    if (marking && MarkForDeletion(file, true)) undo = Undo::Mark;
    if (undo == Undo::Mark && !replace) ++held_;
    return std::make_unique<WinFile>(file, path, Shown(parts), undo, size);
  }

  // The staged files and folders take their places in the target, and the place goes.
  void Keep() override {
    if (staging_.empty()) return;
    const std::wstring staging = std::move(staging_);
    staging_.clear();
    known_.clear();
    if (!staged_) return;
    for (const auto& [name, attributes] : win::FolderEntries(staging)) {
      if (!MoveFileExW((staging + L'\\' + name).c_str(), (root_ + L'\\' + name).c_str(), 0)) {
        throw WriteFailure(L"Soubor nelze zapsat:", WithoutPrefix(root_ + L'\\' + name), GetLastError());
      }
    }
    RemoveDirectoryW(staging.c_str());
    // The folders made there are in the target now.
    std::vector<std::wstring> created;
    for (const std::wstring& folder : created_) {
      if (folder.compare(0, staging.size() + 1, staging + L'\\') == 0) {
        created.push_back(root_ + folder.substr(staging.size()));
      } else if (folder != staging) {
        created.push_back(folder);
      }
    }
    created_ = std::move(created);
  }

  // The place with what it holds, then the folders this run made that stayed empty, deepest first.
  void Abandon() override {
    if (staged_ && !staging_.empty()) win::RemoveTree(staging_);
    for (auto folder = created_.rbegin(); folder != created_.rend(); ++folder) {
      RemoveDirectoryW(folder->c_str());
    }
  }

  // The path the user knows, for messages: the target as given and the entry's parts.
  std::wstring Shown(const std::vector<std::string>& parts) const {
    std::wstring shown = shown_;
    for (size_t i = 0; i < parts.size(); ++i) shown += (i ? L"\\" : L"") + win::Widen(parts[i]);
    return shown;
  }

  const std::wstring& shown() const { return shown_; }

 private:
  static HANDLE Open(const std::wstring& path, DWORD disposition) {
    return CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  }

  // "Hry \" as "Hry", "a.\b" as "a\b": Windows drops the trailing blanks and dots of a last part, and
  // a folder that keeps them elsewhere is one Explorer can neither open nor delete.
  static std::wstring TrimmedParts(const std::wstring& path) {
    std::wstring trimmed;
    size_t start = 0;
    while (start < path.size()) {
      size_t end = path.find(L'\\', start);
      if (end == std::wstring::npos) end = path.size();
      std::wstring part = path.substr(start, end - start);
      while (!part.empty() && (part.back() == L'.' || part.back() == L' ')) part.pop_back();
      if (!part.empty()) trimmed += L'\\' + part;
      start = end + 1;
    }
    return trimmed;
  }

  // A target with a part named like a device would write to the device, or nowhere.
  void RefuseDevices(const std::wstring& given) const {
    bool device = root_.size() > 4 && !(root_.size() > 5 && root_[5] == L':' && volumeLength_ == 6) &&
                  root_.compare(0, 8, L"\\\\?\\UNC\\") != 0 && root_.compare(0, 11, L"\\\\?\\Volume{") != 0;
    for (const std::wstring* path : {&given, &root_}) {
      size_t start = path == &root_ ? volumeLength_ : 0;
      while (start < path->size()) {
        size_t end = path->find_first_of(L"\\/", start);
        if (end == std::wstring::npos) end = path->size();
        std::string part = Utf8(path->substr(start, end - start));
        while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
        device = device || unpacker::IsDeviceName(part);
        start = end + 1;
      }
    }
    if (device) {
      throw Failure(Failure::Kind::Write, Utf8(L"Cílovou složku nelze použít: " + ::Shown(given) +
                                               L": obsahuje jméno zařízení Windows."));
    }
  }

  // A place of ours, left by a run killed before its archive had checked out, goes first. Into a
  // target that is new or empty, the first reading then writes into such a place, inside the target
  // and hidden; Keep moves what it holds into the target once the archive is known to be sound.
  // Its files need no mark against a run killed while they are incomplete (two requests to the
  // system a file, each a round trip to the server under Wine): the place goes as a whole, now
  // when the run fails or is stopped, or at the next run when it is killed.
  void PrepareStaging() {
    const std::wstring place = root_ + L'\\' + kStagingName;
    const DWORD attributes = GetFileAttributesW(place.c_str());
    const DWORD ours = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & ours) == ours &&
        !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      win::RemoveTree(place);
    }
    const std::wstring root = root_.size() <= volumeLength_ ? root_ + L'\\' : root_;
    const DWORD target = GetFileAttributesW(root.c_str());
    const DWORD error = GetLastError();
    const bool fresh = target == INVALID_FILE_ATTRIBUTES
                           ? error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                           : (target & FILE_ATTRIBUTE_DIRECTORY) && win::HoldsNothing(root_);
    if (fresh) staging_ = place;
  }

  // The place is made with the first file or folder.
  void Stage() {
    if (staging_.empty() || staged_) return;
    Ensure(staging_);
    SetFileAttributesW(staging_.c_str(), FILE_ATTRIBUTE_HIDDEN);
    staged_ = true;
  }

  // An entry named like the place is written once the place has gone.
  bool NamesStaging(const std::vector<std::string>& parts) const {
    return !staging_.empty() && !parts.empty() &&
           CompareStringOrdinal(win::Widen(parts[0]).c_str(), -1, kStagingName, -1, TRUE) == CSTR_EQUAL;
  }

  std::wstring PathOf(const std::vector<std::string>& parts, size_t count) const {
    std::wstring path = staging_.empty() ? root_ : staging_;
    for (size_t i = 0; i < count; ++i) path += L'\\' + win::Widen(parts[i]);
    return path;
  }

  // Makes the folder and its missing parents: up to the nearest one that exists, then down again.
  void Ensure(const std::wstring& folder) {
    if (known_.count(folder)) return;
    std::vector<std::wstring> missing;
    std::wstring path = folder;
    for (;;) {
      const bool volume = path.size() <= volumeLength_;
      const DWORD attributes = GetFileAttributesW((volume ? path + L"\\" : path).c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) break;
      if (volume) throw WriteFailure(L"Složku nelze založit:", WithoutPrefix(path), GetLastError());
      if (attributes != INVALID_FILE_ATTRIBUTES) {
        throw WriteFailure(L"Složku nelze založit:", WithoutPrefix(path), ERROR_ALREADY_EXISTS);
      }
      missing.push_back(path);
      path.resize(path.rfind(L'\\'));
    }
    for (auto made = missing.rbegin(); made != missing.rend(); ++made) {
      if (CreateDirectoryW(made->c_str(), nullptr)) {
        created_.push_back(*made);
      } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
        throw WriteFailure(L"Složku nelze založit:", WithoutPrefix(*made), GetLastError());
      }
    }
    known_.insert(folder);
  }

  std::wstring shown_;       // the target as given, ending in "\"
  std::wstring root_;        // "\\?\" path of the target, without a trailing "\" below the volume
  size_t volumeLength_ = 0;
  std::wstring volumeRoot_;  // its volume's root folder, for the room on it
  std::vector<std::wstring> created_;
  std::unordered_set<std::wstring> known_;  // folders that exist: most files share one
  static constexpr const wchar_t* kStagingName = L"~rozbalovani.tmp";
  std::wstring staging_;                    // until Keep: the place new files are written to, or empty
  bool staged_ = false;                     // the place has been made
  int held_ = 0;                            // files of the first reading held open and marked
};

class ConsoleReporter : public unpacker::Reporter {
 public:
  explicit ConsoleReporter(Console& console) : console_(console) {}

  // Until the totals are known, the progress is the share of the archive read.
  void Follow(const ArchiveFile& archive) { archive_ = &archive; }

  void Refused(const std::string& name, const std::string& reason) override {
    console_.Err(L"Odmítnuto: " + win::Widen(unpacker::Escaped(name)) + L" (" + win::Widen(reason) + L")");
  }

  void Writing(const unpacker::Survey& survey) override {
    writing_ = true;
    state_.totalBytes = survey.bytes;
    state_.totalFiles = survey.files;
  }

  void Progress(uint64_t bytes, uint64_t files, const std::vector<std::string>& current) override {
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
    console_.Err(L"Chyba: " + win::Widen(message));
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
    console.Err(win::Widen(unpacker::kUsageText));
    return unpacker::kExitUsage;
  }
  const ULONGLONG start = GetTickCount64();
  ConsoleReporter reporter(console);
  try {
    ArchiveFile archive(command->archive);
    reporter.Follow(archive);
    TargetFolder target(command->target);
    console.Out(L"Rozbaluji " + Shown(command->archive) + L" do " + Shown(target.shown()));
    unpacker::Summary summary;
    {
      interruption::Writing writing;
      unpacker::ArchiveReadAhead readings(archive);
      summary = unpacker::Extract(readings, target, reporter);
    }
    console.Out(L"Rozbaleno souborů: " + std::to_wstring(summary.files) + L" (" +
                win::Widen(unpacker::SizeText(summary.bytes)) + L") do " + Shown(target.shown()) + L" za " +
                win::Widen(unpacker::SecondsText(GetTickCount64() - start)) + L".");
    if (summary.notWritten > 0) {
      console.Err(L"Nezapsáno souborů: " + std::to_wstring(summary.notWritten) + L".");
      return unpacker::kExitFailed;
    }
    if (summary.refused > 0) {
      console.Err(L"Odmítnuto položek: " + std::to_wstring(summary.refused) + L".");
      return unpacker::kExitRefused;
    }
    console.Out(L"Hotovo.");
    return unpacker::kExitDone;
  } catch (const Failure& failure) {
    console.Err(L"Chyba: " + win::Widen(failure.what()));
    if (!reporter.writing()) {
      console.Err(L"Do cílové složky nebylo nic zapsáno.");
    } else {
      console.Err(L"Zapsáno souborů: " + std::to_wstring(reporter.state().files) + L" z " +
                  std::to_wstring(reporter.state().totalFiles) + L"; nedokončený soubor nezůstal.");
    }
    const std::string advice = unpacker::Advice(failure, unpacker::RunsElevated());
    if (!advice.empty()) console.Err(win::Widen(advice));
  } catch (const std::exception&) {
    console.Err(L"Chyba: nedostatek paměti.");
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
    SetConsoleTitleW(L"Setup – rozbalování");
    unpacker::BringConsoleToFront();
  }
  const int code = Run(console, std::vector<std::wstring>(argv + std::min(argc, 1), argv + argc));
  interruption::finished = true;
  if (ownConsole) {
    console.Out(L"");
    console.Out(L"Stiskněte klávesu pro zavření okna.");
    Console::WaitForKey();
  }
  return code;
}
