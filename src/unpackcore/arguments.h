#pragma once
// The unpacker's command line: exactly what the installer passes.
#include <optional>
#include <string>
#include <vector>

namespace unpacker {

struct Command {
  std::wstring archive;
  std::wstring target;  // a folder; need not exist yet
};

// Exit codes.
enum ExitCode : int {
  kExitDone = 0,      // every entry extracted
  kExitRefused = 1,   // some entries refused, all others extracted
  kExitUsage = 2,     // an unknown command or switch, or words missing
  kExitFailed = 3,    // the archive could not be read or is damaged, or a file could not be written
};

// The arguments after the program's own path: "x", "-y", the archive, the target. Anything else is
// not understood.
std::optional<Command> ParseArguments(const std::vector<std::wstring>& args);

}  // namespace unpacker
