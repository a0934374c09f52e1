#pragma once
// What the unpacker asks of the Windows session it runs in.

namespace unpacker {

// Whether the run has an administrator's full rights already, so that running as one would not
// help.
bool RunsElevated();

// Brings the console window this process has to itself to the front, so that the progress is seen
// and the key asked for at the end reaches it: setup.exe starts the unpacker without the
// activation, and Windows lets a program started by the foreground one take it.
void BringConsoleToFront();

}  // namespace unpacker
