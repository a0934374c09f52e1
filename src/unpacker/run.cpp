/*
 * Carries one unpacking from command to exit code and tells the view how it went. A missing
 * command or a refusal ends it before the archive is opened; otherwise the archive is decoded
 * ahead, extracted through the placement, and the summary decides the code. Failures thrown on the
 * way are caught here, reported and returned as kExitFailed.
 */
#include "run.h"

#include <windows.h>

#include <exception>
#include <new>
#include <string>

#include <win/system.h>

#include "archive_file.h"
#include "extract.h"
#include "interruption.h"
#include "messages.h"
#include "read_ahead.h"
#include "session.h"
#include "target_folder.h"
#include "view_reporter.h"
#include "win_files.h"

namespace unpacker::win32 {

int Run(View& view, const std::optional<Command>& command, const std::string& refusal) {
  if (!command) {
    view.Err(kUsageText);
    return kExitUsage;
  }
  if (!refusal.empty()) {
    view.Err(ErrorLine(refusal));
    view.Err(kNothingWrittenLine);
    return kExitFailed;
  }
  const ULONGLONG start = GetTickCount64();
  // Stands outside the try because a handler asks it whether writing had begun, when unwinding has
  // already destroyed the archive, target and placement.
  ViewReporter reporter(view);
  try {
    ArchiveFile archive(command->archive);
    reporter.Follow(archive);
    TargetFolder target(command->target);
    Placement placement(target);
    view.Out(UnpackingLine(Shown(command->archive), Shown(target.shown())));
    Summary summary;
    {
      interruption::Writing writing;
      // Destroyed at the end of this scope, which joins the worker while the archive it reads
      // still exists.
      ReadAhead decoded(archive);
      summary = Extract(decoded, placement, reporter);
    }
    view.Out(SummaryLine(summary.files, summary.bytes, Shown(target.shown()), GetTickCount64() - start));
    for (const std::string& link : summary.links) view.Out(ReplacedLinkLine(link));
    if (!summary.workingFolderLeft.empty()) view.Err(WorkingFolderLeftLine(summary.workingFolderLeft));
    // Files not written outweigh refused ones: with 2 not written and 3 refused, the refused count
    // is not shown and the code is kExitFailed.
    if (summary.notWritten > 0) {
      view.Err(NotWrittenCountLine(summary.notWritten));
      return kExitFailed;
    }
    if (summary.refused > 0) {
      view.Err(RefusedCountLine(summary.refused));
      return kExitRefused;
    }
    view.Out(kDoneLine);
    return kExitDone;
  } catch (const Failure& failure) {
    if (failure.kind() == Failure::Kind::Interrupted) {
      // No error: what the user asked for, before anything moved.
      view.Err(kStoppedLine);
      view.Stopped();
      return kExitFailed;
    }
    view.Err(ErrorLine(failure.what()));
    if (!reporter.writing()) {
      view.Err(kNothingWrittenLine);
    } else {
      view.Err(kNotAllMovedLine);
    }
    const std::string advice = Advice(failure, RunsElevated());
    if (!advice.empty()) view.Err(advice);
  } catch (const std::bad_alloc&) {
    view.Err(kOutOfMemoryLine);
  } catch (const std::exception& error) {
    view.Err(UnexpectedFailureLine(Shown(win::Widen(error.what()))));
  }
  return kExitFailed;
}

}  // namespace unpacker::win32
