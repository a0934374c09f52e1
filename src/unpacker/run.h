#pragma once
// One run of the unpacker: the archive into the target folder, reported in a view.
#include <optional>

#include "arguments.h"
#include "view.h"

namespace unpacker::win32 {

// Without a command, the usage. Returns the exit code.
int Run(View& view, const std::optional<Command>& command);

}  // namespace unpacker::win32
