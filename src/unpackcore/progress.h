#pragma once
// The unpacker's progress as the console shows it: what it counts, and how often it is drawn (its
// text is ProgressText in messages.h). Portable: the console side only prints it.
#include <cstdint>
#include <string>

namespace unpacker {

struct ProgressState {
  uint64_t bytes = 0, totalBytes = 0;
  uint64_t files = 0, totalFiles = 0;  // totals are 0 while the archive is still being checked
  uint64_t archiveRead = 0, archiveSize = 0;  // the per cent until the totals are known
  std::string current;  // the file being written, as shown
};

// Lets a line through at most ten times a second.
class Throttle {
 public:
  bool Due(uint64_t nowMilliseconds);

 private:
  bool shown_ = false;
  uint64_t last_ = 0;
};

}  // namespace unpacker
