// setup.dat: the reference unpacker. Its entry: the DLL search restricted (a failure to is the run's), the console control
// handler installed, the command line read, then text mode or the window (text_or_window). The run
// (run), the console (console), the archive file (archive_file), what the run reports (view_reporter)
// and its interruptions (interruption) have files of their own, as have the target and its working
// folder (target_folder) and the window (progress_window).
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <core/exception.h>
#include <win/system.h>

#include "arguments.h"
#include "interruption.h"
#include "text_or_window.h"

namespace {

namespace interruption = unpacker::win32::interruption;
using unpacker::win32::RunInTextMode;
using unpacker::win32::RunInWindow;
using unpacker::win32::SomewhereToReport;

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // DLLs come from System32 only, never from the folder of the program or the archive (a medium
  // anybody may have written to). Where that cannot be made sure, nothing is written.
  std::wstring unsafe;
  try {
    win::RestrictDllSearch();
  } catch (const core::Exception& failure) {
    unsafe = failure.Message();
  }
  interruption::Install();
  const std::optional<unpacker::Command> command =
      unpacker::ParseArguments(std::vector<std::wstring>(argv + std::min(argc, 1), argv + argc));
  const std::string refusal = win::Utf8(unsafe);
  return SomewhereToReport() ? RunInTextMode(command, refusal) : RunInWindow(command, refusal);
}
