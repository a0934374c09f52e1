#pragma once
// The unpacker's progress line and summary texts, UTF-8. Portable: the console side only prints them.
#include <cstddef>
#include <cstdint>
#include <string>

namespace unpacker {

// "512 B", "1,5 kB", "315,2 MB", "9,0 GB" (powers of 1024, as Explorer counts). Rounded to the
// nearest tenth, or up (never less than the bytes) for an amount the user has to find.
std::string SizeText(uint64_t bytes, bool roundUp = false);

// "0,4 s", "12,0 s".
std::string SecondsText(uint64_t milliseconds);

struct ProgressState {
  uint64_t bytes = 0, totalBytes = 0;
  uint64_t files = 0, totalFiles = 0;  // totals are 0 while the archive is still being checked
  uint64_t archiveRead = 0, archiveSize = 0;  // the per cent until the totals are known
  std::string current;  // the file being written, as shown
};

// One line of at most `width` characters: per cent, bytes, files (of their totals once known) and
// the current name, which loses its start ("…") when the line would be too long.
std::string ProgressText(const ProgressState& state, size_t width);

// Lets a line through at most ten times a second.
class Throttle {
 public:
  bool Due(uint64_t nowMilliseconds);

 private:
  bool shown_ = false;
  uint64_t last_ = 0;
};

}  // namespace unpacker
