#include "text_or_window.h"

#include <windows.h>

#include <string>
#include <utility>

#include "console.h"
#include "interruption.h"
#include "messages.h"
#include "progress_window.h"
#include "run.h"
#include "win_files.h"

namespace unpacker::win32 {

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

int RunInTextMode(const std::optional<Command>& command, const std::string& refusal) {
  Console console;
  ConsoleView view(console);
  const int code = Run(view, command, refusal);
  interruption::Finished();
  return code;
}

// The window's title and heading name the target as the user typed it.
int RunInWindow(const std::optional<Command>& command, const std::string& refusal) {
  ProgressWindow window(WindowTitle(PRODUCT_RELEASE_NAME, command ? Shown(command->target) : ""),
                        command ? UnpackingLine(Shown(command->archive), Shown(command->target)) : "",
                        {interruption::Request, interruption::RequestAndWait});
  const int code = Run(window, command, refusal);
  interruption::Finished();
  window.Finished(code);
  return code;  // once the user has closed the window
}

}  // namespace unpacker::win32
