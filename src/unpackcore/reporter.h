#pragma once
// What the user is told as the run goes, by the extraction and by the placement.
#include <cstdint>
#include <string>
#include <vector>

namespace unpacker {

// What the whole archive holds: the files that will be written and the room they take.
struct Survey {
  uint64_t files = 0;
  uint64_t bytes = 0;
  uint64_t room = 0;  // the sizes, each rounded up to whole clusters of the target
  int refused = 0;    // entries that will be written nowhere
};

class Reporter {
 public:
  virtual ~Reporter() = default;
  virtual void Refused(const std::string& name, const std::string& reason) = 0;
  // The whole archive is sound and fits: it is moved into the target now. It may throw Failure to
  // stop the run, the last moment the target is as it was.
  virtual void Writing(const Survey& survey) = 0;
  // Often: after each piece of data and each file. `current` is the file being written. Before
  // Writing, it may throw Failure to stop the run (an interruption).
  virtual void Progress(uint64_t bytes, uint64_t files, const std::vector<std::string>& current) = 0;
  virtual void NotWritten(const std::vector<std::string>& parts, const std::string& message) = 0;
};

}  // namespace unpacker
