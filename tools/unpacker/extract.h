#pragma once
// Extracting a whole archive into a target folder, through an interface the platform implements.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "archive.h"

namespace unpacker {

// A file written under a temporary name beside its final place. Implementations remove the
// temporary file when destroyed uncommitted.
class StagedFile {
 public:
  virtual ~StagedFile() = default;
  virtual void Write(const unsigned char* data, size_t size) = 0;  // throws Failure(Write)
  virtual void Close() = 0;   // the data is complete; releases the open file
  virtual void Commit() = 0;  // takes the final name, replacing a file there; throws Failure(Write)
};

// The target folder; parts are UTF-8 names below it, as CheckEntryName gives them.
class Output {
 public:
  virtual ~Output() = default;
  virtual void MakeFolder(const std::vector<std::string>& parts) = 0;  // with missing parents
  virtual std::unique_ptr<StagedFile> Stage(const std::vector<std::string>& parts) = 0;
};

// What the user is told as the run goes.
class Reporter {
 public:
  virtual ~Reporter() = default;
  virtual void Unpacked(const std::vector<std::string>& parts) = 0;
  virtual void Refused(const std::string& name, const std::string& reason) = 0;
  virtual void NotPlaced(const std::vector<std::string>& parts, const std::string& message) = 0;
};

struct Summary {
  int files = 0;      // placed under their final names
  int refused = 0;    // entries written nowhere
  int notPlaced = 0;  // complete files that could not take their final names
};

// Extracts every entry. The gzip check covers the whole stream and comes at its very end, so files
// are staged under temporary names and take their final names only after the archive has been read
// to its end. A truncated or corrupt archive therefore throws Failure having placed nothing, and the
// staged files are removed as the exception leaves. Refused entries are reported and skipped; the
// rest of the archive is still extracted.
Summary Extract(ByteSource& source, Output& output, Reporter& reporter);

}  // namespace unpacker
