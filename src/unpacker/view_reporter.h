#pragma once
// What the extraction reports, shown in a view: refusals and failures as lines, the progress at most
// ten times a second.
#include <cstdint>
#include <string>
#include <vector>

#include "archive_file.h"
#include "extract.h"
#include "progress.h"
#include "view.h"

namespace unpacker::win32 {

class ViewReporter : public Reporter {
 public:
  explicit ViewReporter(View& view) : view_(view) {}

  // Until the totals are known, the progress is the share of the archive read.
  void Follow(const ArchiveFile& archive) { archive_ = &archive; }

  void Refused(const std::string& name, const std::string& reason) override;
  void Writing(const Survey& survey) override;
  void Progress(uint64_t bytes, uint64_t files, const std::vector<std::string>& current) override;
  void NotWritten(const std::vector<std::string>& parts, const std::string& message) override;

  bool writing() const { return writing_; }
  const ProgressState& state() const { return state_; }

 private:
  View& view_;
  const ArchiveFile* archive_ = nullptr;
  ProgressState state_;
  Throttle throttle_;
  bool writing_ = false;
};

}  // namespace unpacker::win32
