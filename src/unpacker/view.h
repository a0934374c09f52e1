#pragma once
// Where a run reports what it does: a console, a file or pipe (text mode), or the unpacker's own
// window (window mode). Lines are UTF-8, as messages.h gives them.
#include <string>

#include "progress.h"

namespace unpacker::win32 {

class View {
 public:
  virtual ~View() = default;
  virtual void Out(const std::string& line) = 0;
  virtual void Err(const std::string& line) = 0;
  // Whether Progress shows anything: output to a file or pipe has no progress line.
  virtual bool ShowsProgress() const = 0;
  // Called at most ten times a second, on the run's thread.
  virtual void Progress(const ProgressState& state) = 0;
  // The files begin to move into place: no stop is taken from now on.
  virtual void Placing() {}
  // The user stopped the run before anything moved.
  virtual void Stopped() {}
};

}  // namespace unpacker::win32
