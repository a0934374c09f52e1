#pragma once
// What the unpacker asks of the Windows session it runs in.

namespace unpacker {

// Whether the run has an administrator's full rights already, so that running as one would not
// help.
bool RunsElevated();

}  // namespace unpacker
