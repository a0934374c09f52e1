#pragma once
// Extracting a whole archive into a target folder, through an interface the platform implements.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "byte_streams.h"
#include "compressed_stream.h"
#include "failure.h"
#include "placement.h"
#include "reporter.h"

namespace unpacker {

struct Summary {
  uint64_t files = 0;  // in the target under their final names
  uint64_t bytes = 0;
  int refused = 0;     // entries written nowhere
  int notWritten = 0;  // files and folders the target could not take
  std::vector<std::string> links;  // links in the target replaced by the archive's own, as shown
  std::string workingFolderLeft;   // the working folder, as shown, when it could not be taken away
};

// Extracts every entry: one reading checks the archive (zstd's or gzip's check covers the whole
// stream and comes at its very end) and writes into the working folder; refused entries are reported and
// skipped. A truncated or corrupt archive, one that does not fit, or an interruption throws Failure
// having taken the working folder away, so that nothing in the target has changed. Then Keep.
Summary Extract(TarBytes& tar, Placement& placement, Reporter& reporter);

// The same, decoding in the caller's thread.
inline Summary Extract(ByteSource& source, Placement& placement, Reporter& reporter) {
  CompressedStream tar(source);
  return Extract(tar, placement, reporter);
}

}  // namespace unpacker
