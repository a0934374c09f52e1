#pragma once
// Where a run reports: the unpacker is a program of the windows subsystem, so that no console window
// ever flashes up in front of the user (a console program started without one, by setup.exe or by
// a double click, gets a console window from the system before its first line runs). It chooses at
// start: text mode when it has somewhere to report (a console it was given or its parent's, or
// output to a file or pipe), as from a console or a script; its own window otherwise.
#include <optional>
#include <string>

#include "arguments.h"

namespace unpacker::win32 {

// Whether the run has somewhere to report as text; attaches to its parent's console when it has one.
bool SomewhereToReport();

// The run in text mode, or in the unpacker's own window, which stays until the user closes it.
// Each returns the exit code.
int RunInTextMode(const std::optional<Command>& command, const std::string& refusal);
int RunInWindow(const std::optional<Command>& command, const std::string& refusal);

}  // namespace unpacker::win32
