#pragma once
// A run ended from outside (Ctrl+C, its console closed, the end of the logon) or by the user (the
// window's Storno or close box). The console control handler and the window run on threads of
// their own: they ask the run to stop and, at the end of the logon, wait while the run writes until
// it has tidied up, for the system ends the process once they return.

namespace unpacker::win32::interruption {

// Installs the console control handler, before anything else of the run.
void Install();

// The user confirmed Storno or closed the window: the run stops soon. False once the files have
// begun to move into place: the run is not stopped then, and ends as it would have.
bool Request();
// The logon ends: the run stops; returns once it has tidied up (10 s at the most).
void RequestAndWait();

// Throws Failure(Interrupted) once a stop has been asked for.
void ThrowIfRequested();

// The files are about to move into place: throws Failure(Interrupted) when a stop was asked for
// before, and takes none from now on (Request says so), for a move cannot be undone.
void Placing();

// The run has ended: nothing is left to stop, and the console's events end the process as usual.
void Finished();

// From the first change of the target to the end of the run's tidying.
class Writing {
 public:
  Writing();
  ~Writing();
  Writing(const Writing&) = delete;
  Writing& operator=(const Writing&) = delete;
};

}  // namespace unpacker::win32::interruption
