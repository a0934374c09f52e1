#pragma once
// One run of the unpacker: the archive into the target folder, reported in a view.
#include <optional>
#include <string>

#include "arguments.h"
#include "view.h"

namespace unpacker::win32 {

// Without a command, the usage; with a `refusal` (the program could not make itself safe to run),
// that and nothing written. Returns the exit code.
int Run(View& view, const std::optional<Command>& command, const std::string& refusal);

}  // namespace unpacker::win32
