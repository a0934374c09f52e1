// A stand-in for the kit's unpacker: records how it was started and exits 0.
//
// It appends one record to the file named by SETUP_RECORD_FILE, as UTF-8 lines "key=value", where
// "%", CR and LF in a value are written as %25, %0D and %0A:
//   begin
//   module=<its own path>
//   cmdline=<the raw command line>
//   argc=<n>
//   argv=<each argument as the C runtime splits it, one line each>
//   cwd=<working directory>
//   showflag=<1 if STARTF_USESHOWWINDOW is set, else 0>
//   show=<wShowWindow>
//   visible_setup_windows=<visible top-level windows of class TForm1 titled "Setup">
//   end
// Appending means a second start shows as a second record. A missing variable records nothing.
#include "driver.h"  // ReadRecords reads what this writes

#include <string>

namespace {

using e2e::Utf8;

std::string Escaped(const std::wstring& value) {
  std::string out;
  for (char c : Utf8(value)) {
    if (c == '%') {
      out += "%25";
    } else if (c == '\r') {
      out += "%0D";
    } else if (c == '\n') {
      out += "%0A";
    } else {
      out += c;
    }
  }
  return out;
}

std::wstring EnvironmentVariable(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), size));
  return value;
}

// Whether the installer's window is still on screen when its unpacker starts.
int VisibleSetupWindows() {
  int count = 0;
  for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, L"TForm1", L"Setup")) != nullptr;) {
    if (IsWindowVisible(w)) ++count;
  }
  return count;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring file = EnvironmentVariable(L"SETUP_RECORD_FILE");
  if (file.empty()) return 0;

  STARTUPINFOW si{};
  si.cb = sizeof si;
  GetStartupInfoW(&si);

  std::string record = "begin\n";
  auto line = [&record](const char* key, const std::string& value) {
    record += key;
    record += '=';
    record += value;
    record += '\n';
  };
  line("module", Escaped(win::ModuleFileName(nullptr)));
  line("cmdline", Escaped(GetCommandLineW()));
  line("argc", std::to_string(argc));
  for (int i = 0; i < argc; ++i) line("argv", Escaped(argv[i]));
  line("cwd", Escaped(win::WorkingDirectory()));
  line("showflag", (si.dwFlags & STARTF_USESHOWWINDOW) ? "1" : "0");
  line("show", std::to_string(si.wShowWindow));
  line("visible_setup_windows", std::to_string(VisibleSetupWindows()));
  record += "end\n";

  // One write of the whole record, so a reader never sees half of it as complete.
  const win::FileHandle out(CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out) return 1;
  DWORD written = 0;
  const BOOL ok = WriteFile(out.get(), record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
  return ok && written == record.size() ? 0 : 1;
}
