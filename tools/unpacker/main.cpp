// setup.dat: the reference unpacker. The Windows side: the command line, the files, the console.
#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "arguments.h"
#include "extract.h"

namespace {

using unpacker::Failure;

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

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(length, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], length);
  return wide;
}

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string utf8(length, '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0], length, nullptr,
                      nullptr);
  return utf8;
}

std::wstring SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = length ? std::wstring(text, length) : L"chyba " + std::to_wstring(code);
  LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.' ||
                              message.back() == L' ')) {
    message.pop_back();
  }
  return message;
}

Failure WriteFailure(const std::wstring& what, const std::wstring& path, DWORD code) {
  return Failure(Failure::Kind::Write, Utf8(what + L" " + path + L": " + SystemMessage(code) + L"."));
}

// Text to the console as UTF-16, so every name shows; to a file or pipe as UTF-8.
class Console {
 public:
  void Out(const std::wstring& line) { Write(STD_OUTPUT_HANDLE, line); }
  void Err(const std::wstring& line) { Write(STD_ERROR_HANDLE, line); }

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
  static void Write(DWORD which, const std::wstring& line) {
    const HANDLE handle = GetStdHandle(which);
    const std::wstring text = line + L"\r\n";
    DWORD mode, written;
    if (GetConsoleMode(handle, &mode)) {
      WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    } else {
      const std::string bytes = Utf8(text);
      WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
  }
};

class ArchiveFile : public unpacker::ByteSource {
 public:
  explicit ArchiveFile(const std::wstring& path)
      : path_(path),
        file_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {
    if (file_.value == INVALID_HANDLE_VALUE) throw Failed(L"Archiv nelze otevřít:");
  }

  size_t Read(unsigned char* buffer, size_t size) override {
    DWORD got = 0;
    if (!ReadFile(file_.value, buffer, static_cast<DWORD>(size), &got, nullptr)) {
      throw Failed(L"Archiv nelze číst:");
    }
    return got;
  }

 private:
  Failure Failed(const std::wstring& what) const {
    const DWORD code = GetLastError();
    return Failure(Failure::Kind::Read, Utf8(what + L" " + path_ + L": " + SystemMessage(code) + L"."));
  }

  std::wstring path_;
  Handle file_;
};

class StagedWinFile : public unpacker::StagedFile {
 public:
  StagedWinFile(std::wstring temp, std::wstring final, std::wstring shown, HANDLE file)
      : temp_(std::move(temp)), final_(std::move(final)), shown_(std::move(shown)), file_(file) {}

  ~StagedWinFile() override {
    if (committed_) return;
    file_.Close();
    DeleteFileW(temp_.c_str());
  }

  void Write(const unsigned char* data, size_t size) override {
    while (size > 0) {
      DWORD written = 0;
      if (!WriteFile(file_.value, data, static_cast<DWORD>(size), &written, nullptr) || written == 0) {
        throw WriteFailure(L"Soubor nelze zapsat:", shown_, GetLastError());
      }
      data += written;
      size -= written;
    }
  }

  void Close() override {
    if (!file_.Close()) throw WriteFailure(L"Soubor nelze zapsat:", shown_, GetLastError());
  }

  void Commit() override {
    if (!MoveFileExW(temp_.c_str(), final_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      DWORD error = GetLastError();
      // Overwriting without asking covers a read-only file too.
      const DWORD attributes = GetFileAttributesW(final_.c_str());
      const bool readOnly = error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
                            (attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
      if (!readOnly || !SetFileAttributesW(final_.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY) ||
          !MoveFileExW(temp_.c_str(), final_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        if (readOnly) error = GetLastError();
        throw WriteFailure(L"Soubor nelze uložit pod jeho jménem:", shown_, error);
      }
    }
    committed_ = true;
  }

 private:
  std::wstring temp_, final_, shown_;
  Handle file_;
  bool committed_ = false;
};

// The target folder, reached through "\\?\" paths so that deep products are not cut at 260
// characters; names have been checked, so nothing relies on the normalisation those paths skip.
class TargetFolder : public unpacker::Output {
 public:
  explicit TargetFolder(const std::wstring& target) : shown_(target) {
    if (shown_.back() != L'\\') shown_ += L'\\';
    const DWORD length = GetFullPathNameW(target.c_str(), 0, nullptr, nullptr);
    std::wstring full(length, L'\0');
    if (!length || !GetFullPathNameW(target.c_str(), length, &full[0], nullptr)) {
      throw WriteFailure(L"Cílovou složku nelze použít:", target, GetLastError());
    }
    full.resize(full.find(L'\0'));
    if (full.compare(0, 4, L"\\\\?\\") == 0) {
      root_ = full;
    } else if (full.compare(0, 2, L"\\\\") == 0) {
      root_ = L"\\\\?\\UNC\\" + full.substr(2);
    } else {
      root_ = L"\\\\?\\" + full;
    }
    volumeLength_ = VolumeLength(root_);
    while (root_.size() > volumeLength_ && root_.back() == L'\\') root_.pop_back();
    Ensure(root_);
  }

  void MakeFolder(const std::vector<std::string>& parts) override { Ensure(PathOf(parts, parts.size())); }

  std::unique_ptr<unpacker::StagedFile> Stage(const std::vector<std::string>& parts) override {
    const std::wstring folder = PathOf(parts, parts.size() - 1);
    Ensure(folder);
    const std::wstring final = folder + L'\\' + Wide(parts.back());
    for (;;) {
      const std::wstring temp = folder + L"\\~unpack" + std::to_wstring(++counter_) + L".tmp";
      const HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        return std::make_unique<StagedWinFile>(temp, final, Shown(parts), file);
      }
      if (GetLastError() != ERROR_FILE_EXISTS) {
        throw WriteFailure(L"Soubor nelze založit:", Shown(parts), GetLastError());
      }
    }
  }

  // After a failed run: the folders this run made, if they stayed empty.
  void RemoveCreatedFolders() {
    for (auto folder = created_.rbegin(); folder != created_.rend(); ++folder) {
      RemoveDirectoryW(folder->c_str());
    }
  }

  // The path the user knows, for messages: the target as given and the entry's parts.
  std::wstring Shown(const std::vector<std::string>& parts) const {
    std::wstring shown = shown_;
    for (size_t i = 0; i < parts.size(); ++i) shown += (i ? L"\\" : L"") + Wide(parts[i]);
    return shown;
  }

  const std::wstring& shown() const { return shown_; }

 private:
  // The length of the part that names the volume: "\\?\D:" or "\\?\UNC\server\share".
  static size_t VolumeLength(const std::wstring& path) {
    if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
      const size_t share = path.find(L'\\', 8);
      const size_t end = share == std::wstring::npos ? share : path.find(L'\\', share + 1);
      return end == std::wstring::npos ? path.size() : end;
    }
    return path.size() > 5 && path[5] == L':' ? 6 : 4;
  }

  std::wstring PathOf(const std::vector<std::string>& parts, size_t count) const {
    std::wstring path = root_;
    for (size_t i = 0; i < count; ++i) path += L'\\' + Wide(parts[i]);
    return path;
  }

  void Ensure(const std::wstring& folder) {
    const bool volume = folder.size() <= volumeLength_;
    const DWORD attributes = GetFileAttributesW((volume ? folder + L"\\" : folder).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    const std::wstring shown = ShownFolder(folder);
    if (volume) throw WriteFailure(L"Složku nelze založit:", shown, GetLastError());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      throw WriteFailure(L"Složku nelze založit:", shown, ERROR_ALREADY_EXISTS);
    }
    Ensure(folder.substr(0, folder.rfind(L'\\')));
    if (CreateDirectoryW(folder.c_str(), nullptr)) {
      created_.push_back(folder);
    } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
      throw WriteFailure(L"Složku nelze založit:", shown, GetLastError());
    }
  }

  // A folder's path without the "\\?\" prefix.
  static std::wstring ShownFolder(const std::wstring& folder) {
    if (folder.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + folder.substr(8);
    return folder.substr(4);
  }

  std::wstring shown_;  // the target as given, ending in "\"
  std::wstring root_;   // "\\?\" path of the target, without a trailing "\" below the volume
  size_t volumeLength_ = 0;
  std::vector<std::wstring> created_;
  unsigned counter_ = 0;
};

class ConsoleReporter : public unpacker::Reporter {
 public:
  ConsoleReporter(Console& console, const TargetFolder& target) : console_(console), target_(target) {}

  void Unpacked(const std::vector<std::string>& parts) override { console_.Out(L"  " + Relative(parts)); }

  void Refused(const std::string& name, const std::string& reason) override {
    console_.Err(L"Odmítnuto: " + Wide(name) + L" (" + Wide(reason) + L")");
  }

  void NotPlaced(const std::vector<std::string>&, const std::string& message) override {
    console_.Err(L"Chyba: " + Wide(message));
  }

 private:
  std::wstring Relative(const std::vector<std::string>& parts) const {
    return target_.Shown(parts).substr(target_.shown().size());
  }

  Console& console_;
  const TargetFolder& target_;
};

int Run(Console& console, const std::vector<std::wstring>& args) {
  const std::optional<unpacker::Command> command = unpacker::ParseArguments(args);
  if (!command) {
    console.Err(Wide(unpacker::kUsageText));
    return unpacker::kExitUsage;
  }
  try {
    ArchiveFile archive(command->archive);
    TargetFolder target(command->target);
    console.Out(L"Rozbaluji " + command->archive + L" do " + target.shown());
    ConsoleReporter reporter(console, target);
    unpacker::Summary summary;
    try {
      summary = unpacker::Extract(archive, target, reporter);
    } catch (...) {
      target.RemoveCreatedFolders();
      throw;
    }
    console.Out(L"Rozbaleno souborů: " + std::to_wstring(summary.files) + L", cíl: " + target.shown());
    if (summary.notPlaced > 0) {
      console.Err(L"Nezapsáno souborů: " + std::to_wstring(summary.notPlaced) + L".");
      return unpacker::kExitFailed;
    }
    if (summary.refused > 0) {
      console.Err(L"Odmítnuto položek: " + std::to_wstring(summary.refused) + L".");
      return unpacker::kExitRefused;
    }
    console.Out(L"Hotovo.");
    return unpacker::kExitDone;
  } catch (const Failure& failure) {
    console.Err(L"Chyba: " + Wide(failure.what()));
    console.Err(L"Z archivu nebyl zapsán žádný soubor.");
  } catch (const std::exception&) {
    console.Err(L"Chyba: nedostatek paměti.");
  }
  return unpacker::kExitFailed;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Console console;
  const bool ownConsole = Console::OwnConsole();
  if (ownConsole) SetConsoleTitleW(L"Setup – rozbalování");
  const int code = Run(console, std::vector<std::wstring>(argv + std::min(argc, 1), argv + argc));
  if (ownConsole) {
    console.Out(L"");
    console.Out(L"Stiskněte klávesu pro zavření okna.");
    Console::WaitForKey();
  }
  return code;
}
