#pragma once
// The unpacker's progress as the console and the window show it: what it counts, how far that is,
// and how often it is drawn (its texts are in messages.h). Portable: the Windows side only shows it.
#include <cstdint>
#include <optional>
#include <string>

namespace unpacker {

struct ProgressState {
  uint64_t bytes = 0, totalBytes = 0;
  uint64_t files = 0, totalFiles = 0;  // totals are 0 while the archive is still being checked
  uint64_t archiveRead = 0, archiveSize = 0;  // the per cent until the totals are known
  std::string current;  // the file being written, as shown
};

// How far the run is, in thousandths, as the window's bar shows it: of the bytes (of the files when
// none has data) once the totals are known, of the archive read until then. Nothing while neither
// is known (an archive read from a pipe has no size): the bar then only shows that it works.
std::optional<int> ShareDone(const ProgressState& state);

// The time left when `share` thousandths took `elapsed` milliseconds, at the same pace; nothing
// until there is enough to go on (a second and one per cent), so the first guesses do not jump.
std::optional<uint64_t> TimeLeft(int share, uint64_t elapsedMilliseconds);

// Lets a line through at most ten times a second.
class Throttle {
 public:
  bool Due(uint64_t nowMilliseconds);

 private:
  bool shown_ = false;
  uint64_t last_ = 0;
};

}  // namespace unpacker
