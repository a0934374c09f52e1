/*
 * Accepts four words only, two fixed and two that must not be empty, as a Command.
 */
#include "arguments.h"

namespace unpacker {

std::optional<Command> ParseArguments(const std::vector<std::wstring>& args) {
  if (args.size() != 4 || args[0] != L"x" || args[1] != L"-y" || args[2].empty() || args[3].empty()) {
    return std::nullopt;
  }
  return Command{args[2], args[3]};
}

}  // namespace unpacker
