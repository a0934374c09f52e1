#include "extract.h"

#include <utility>

#include "entry_name.h"
#include "messages.h"
#include "tar_reader.h"

namespace unpacker {

namespace {

// Why the entry is written nowhere, or nothing; `path` is its name checked.
std::string Refusal(const Entry& entry, const EntryPath& path) {
  switch (entry.kind) {
    case Entry::Kind::Link: return kRefusedLink;
    case Entry::Kind::Other: return UnsupportedKindRefusal(entry.type);
    default: break;
  }
  if (!path.refusal.empty()) return path.refusal;
  if (entry.kind == Entry::Kind::File && path.parts.empty()) return kRefusedNoName;
  return {};
}

class Extraction {
 public:
  Extraction(TarBytes& bytes, Placement& placement, Reporter& reporter)
      : bytes_(bytes), placement_(placement), reporter_(reporter), buffer_(1 << 20) {}

  Summary Run() {
    try {
      Reading();
      const uint64_t needed = placement_.ledger().Needed();
      if (needed > freeRoom_) throw Failure(Failure::Kind::NoRoom, NoRoomMessage(needed, freeRoom_));
      // The archive is known to be sound: it goes into place, unless the reporter stops the run
      // now, the last moment the target is as it was.
      reporter_.Writing(survey_);
    } catch (...) {
      placement_.Abandon();
      throw;
    }
    Placed placed;
    try {
      placed = placement_.Keep(reporter_);
    } catch (...) {
      placement_.Abandon();  // what was not moved goes; what was stays complete
      throw;
    }
    Summary summary;
    summary.files = placed.files;
    summary.bytes = placed.bytes;
    summary.notWritten = placed.notWritten;
    summary.links = std::move(placed.links);
    summary.workingFolderLeft = std::move(placed.workingFolderLeft);
    summary.refused = survey_.refused;
    return summary;
  }

 private:
  // Checks the whole archive and sums what it holds, writing each file into the working folder
  // when the product fits with it; one that does not is only checked, to say how much room the
  // whole product needs.
  void Reading() {
    TarReader tar(bytes_);
    freeRoom_ = placement_.FreeRoom();
    Entry entry;
    while (tar.Next(entry)) {
      const EntryPath path = CheckEntryName(entry.name, placement_.RootUnits());
      std::string refusal = Refusal(entry, path);
      std::unique_ptr<OutputFile> file;
      if (refusal.empty() && entry.kind == Entry::Kind::Folder) {
        if (!path.parts.empty()) refusal = placement_.Folder(path.parts);
      } else if (refusal.empty()) {
        const uint64_t room = placement_.RoomWith(path.parts, entry.size);
        if (room == Ledger::kBeyondAnyVolume) {
          throw Failure(Failure::Kind::Corrupt, ArchiveCorrupt(SizeBeyondAnyVolume(entry.name)));
        }
        file = placement_.File(path.parts, entry.size, room <= freeRoom_, refusal);
      }
      if (!refusal.empty()) {
        reporter_.Refused(entry.name, refusal);
        ++survey_.refused;
        continue;
      }
      if (file) {
        Copy(tar, *file, path.parts);
        file->Complete();
      }
    }
    tar.Finish();
    survey_.files = placement_.ledger().files();
    survey_.bytes = placement_.ledger().bytes();
    survey_.room = placement_.ledger().room();
  }

  // The entry's data into the file.
  void Copy(TarReader& tar, OutputFile& file, const std::vector<std::string>& parts) {
    while (const size_t got = tar.ReadData(buffer_.data(), buffer_.size())) {
      file.Write(buffer_.data(), got);
      written_ += got;
      reporter_.Progress(written_, files_, parts);
    }
    ++files_;
    reporter_.Progress(written_, files_, parts);
  }

  TarBytes& bytes_;
  Placement& placement_;
  Reporter& reporter_;
  std::vector<unsigned char> buffer_;
  Survey survey_;
  uint64_t freeRoom_ = 0;
  uint64_t written_ = 0;  // into the working folder, for the progress
  uint64_t files_ = 0;
};

}  // namespace

Summary Extract(TarBytes& tar, Placement& placement, Reporter& reporter) {
  return Extraction(tar, placement, reporter).Run();
}

}  // namespace unpacker
