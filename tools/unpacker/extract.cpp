#include "extract.h"

#include <limits>
#include <utility>

#include "entry_name.h"
#include "messages.h"

namespace unpacker {

namespace {

// Why the entry is written nowhere, or nothing; `path` is its name checked.
std::string Refusal(const Entry& entry, const EntryPath& path) {
  switch (entry.kind) {
    case Entry::Kind::Link: return "odkazy se nerozbalují";
    case Entry::Kind::Other: return std::string("nepodporovaný druh položky (typ ") + entry.type + ")";
    default: break;
  }
  if (!path.refusal.empty()) return path.refusal;
  if (entry.kind == Entry::Kind::File && path.parts.empty()) return "položka nemá jméno";
  return {};
}

class Extraction {
 public:
  Extraction(Archive& archive, Output& output, Reporter& reporter)
      : archive_(archive), output_(output), reporter_(reporter), buffer_(1 << 20) {}

  Summary Run() {
    try {
      FirstReading();
    } catch (...) {
      TakeBack();
      throw;
    }
    if (survey_.room > freeRoom_) {
      TakeBack();
      throw Failure(Failure::Kind::NoRoom, NoRoomMessage(survey_.room, freeRoom_));
    }
    // From here on the archive is known to be sound: what is written stays.
    try {
      output_.MakeTarget();
      reporter_.Writing(survey_);
      for (const std::unique_ptr<OutputFile>& file : held_) file->Complete();
      held_.clear();
      output_.Keep();
      if (deferredFrom_ != kNone) SecondReading();
    } catch (...) {
      TakeBack();
      throw;
    }
    summary_.refused = survey_.refused;
    return summary_;
  }

 private:
  static constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();

  // Checks the whole archive and sums what it holds; writes the new files as long as nothing that
  // is already there would be replaced and they fit. They are held incomplete, so that they go
  // however the run ends, until the archive is known to be sound.
  void FirstReading() {
    const std::unique_ptr<TarBytes> bytes = archive_.Open();
    TarReader tar(*bytes);
    const uint64_t cluster = output_.ClusterSize();
    freeRoom_ = output_.FreeRoom();
    Entry entry;
    for (uint64_t index = 0; tar.Next(entry); ++index) {
      const EntryPath path = CheckEntryName(entry.name, output_.RootUnits());
      const std::string refusal = Refusal(entry, path);
      if (!refusal.empty()) {
        reporter_.Refused(entry.name, refusal);
        ++survey_.refused;
        continue;
      }
      const bool writing = deferredFrom_ == kNone;
      if (entry.kind == Entry::Kind::Folder) {
        if (writing && !path.parts.empty() && !output_.MakeFolder(path.parts)) deferredFrom_ = index;
        continue;
      }
      ++survey_.files;
      survey_.bytes += entry.size;
      survey_.room += (entry.size + cluster - 1) / cluster * cluster;
      if (!writing) continue;
      std::unique_ptr<OutputFile> file;
      if (survey_.room <= freeRoom_) file = output_.Create(path.parts, entry.size, false);
      if (!file) {
        deferredFrom_ = index;
        continue;
      }
      Copy(tar, *file, path.parts);
      held_.push_back(std::move(file));
    }
    tar.Finish();
  }

  // Writes every entry from the first one the first reading left.
  void SecondReading() {
    const std::unique_ptr<TarBytes> bytes = archive_.Open();
    TarReader tar(*bytes);
    Entry entry;
    for (uint64_t index = 0; tar.Next(entry); ++index) {
      if (index < deferredFrom_) continue;
      const EntryPath path = CheckEntryName(entry.name, output_.RootUnits());
      if (!Refusal(entry, path).empty()) continue;
      if (entry.kind == Entry::Kind::Folder) {
        if (!path.parts.empty()) output_.MakeFolder(path.parts);
        continue;
      }
      std::unique_ptr<OutputFile> file;
      try {
        file = output_.Create(path.parts, entry.size, true);
      } catch (const Failure& failure) {
        if (failure.kind() != Failure::Kind::Write) throw;
        reporter_.NotWritten(path.parts, failure.what());
        ++summary_.notWritten;
        continue;
      }
      Copy(tar, *file, path.parts);
      file->Complete();
    }
    tar.Finish();
  }

  // The entry's data into the file.
  void Copy(TarReader& tar, OutputFile& file, const std::vector<std::string>& parts) {
    while (const size_t got = tar.ReadData(buffer_.data(), buffer_.size())) {
      file.Write(buffer_.data(), got);
      summary_.bytes += got;
      reporter_.Progress(summary_.bytes, summary_.files, parts);
    }
    ++summary_.files;
    reporter_.Progress(summary_.bytes, summary_.files, parts);
  }

  // The run failed or was ended: the files not yet kept go, and the folders it made that stayed
  // empty. Before the archive was known to be sound, that leaves the target as it was.
  void TakeBack() {
    held_.clear();
    output_.Abandon();
  }

  Archive& archive_;
  Output& output_;
  Reporter& reporter_;
  std::vector<unsigned char> buffer_;
  Survey survey_;
  Summary summary_;
  uint64_t freeRoom_ = 0;
  uint64_t deferredFrom_ = kNone;  // the entry from which the second reading writes
  std::vector<std::unique_ptr<OutputFile>> held_;  // written by the first reading, not yet kept
};

}  // namespace

Summary Extract(Archive& archive, Output& output, Reporter& reporter) {
  return Extraction(archive, output, reporter).Run();
}

}  // namespace unpacker
