// setup.dat: the reference unpacker. Its entry: the DLL search restricted, the console control
// handler installed, the command line read, then text mode or the window (text_or_window). The run
// (run), the console (console), the archive file (archive_file), what the run reports (view_reporter)
// and its interruptions (interruption) have files of their own, as have the target and its working
// folder (target_folder) and the window (progress_window).
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "arguments.h"
#include "interruption.h"
#include "text_or_window.h"

namespace {

namespace interruption = unpacker::win32::interruption;
using unpacker::win32::RunInTextMode;
using unpacker::win32::RunInWindow;
using unpacker::win32::SomewhereToReport;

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
  const std::optional<unpacker::Command> command =
      unpacker::ParseArguments(std::vector<std::wstring>(argv + std::min(argc, 1), argv + argc));
  return SomewhereToReport() ? RunInTextMode(command) : RunInWindow(command);
}
