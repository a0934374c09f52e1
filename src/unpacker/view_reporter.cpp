/*
 * Passes the extraction's events on to a view: refusals and failures as error lines, counts as a
 * throttled progress state. A stop request can end the run from Progress until Writing has been
 * called.
 */
#include "view_reporter.h"

#include <windows.h>

#include "entry_name.h"
#include "interruption.h"
#include "messages.h"

namespace unpacker::win32 {

void ViewReporter::Refused(const std::string& name, const std::string& reason) {
  view_.Err(RefusedLine(name, reason));
}

void ViewReporter::Writing(const Survey& survey) {
  interruption::Placing();
  writing_ = true;
  state_.totalBytes = survey.bytes;
  state_.totalFiles = survey.files;
  view_.Placing();
}

void ViewReporter::Progress(uint64_t bytes, uint64_t files, const std::vector<std::string>& current) {
  // Zeros written for a hole read nothing from the archive: a stop is noticed here as well.
  if (!writing_) interruption::ThrowIfRequested();
  // Stored before the throttle is asked, so state() has the latest counts even when nothing is
  // drawn.
  state_.bytes = bytes;
  state_.files = files;
  if (!view_.ShowsProgress() || !throttle_.Due(GetTickCount64())) return;
  if (archive_) {
    state_.archiveRead = archive_->read();
    state_.archiveSize = archive_->size();
  }
  state_.current.clear();
  // Joins the parts with "\": "a" and "b.txt" become "a\b.txt".
  for (const std::string& part : current) state_.current += (state_.current.empty() ? "" : "\\") + part;
  state_.current = Escaped(state_.current);
  view_.Progress(state_);
}

void ViewReporter::NotWritten(const std::vector<std::string>&, const std::string& message) {
  view_.Err(ErrorLine(message));
}

}  // namespace unpacker::win32
