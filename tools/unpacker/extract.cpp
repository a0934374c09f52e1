#include "extract.h"

#include <utility>

#include "entry_name.h"

namespace unpacker {

namespace {

std::string RefusalOfKind(const Entry& entry) {
  switch (entry.kind) {
    case Entry::Kind::Link: return "odkazy se nerozbalují";
    case Entry::Kind::Other: return std::string("nepodporovaný druh položky (typ ") + entry.type + ")";
    default: return {};
  }
}

}  // namespace

Summary Extract(ByteSource& source, Output& output, Reporter& reporter) {
  GzipStream stream(source);
  TarReader tar(stream);
  std::vector<std::pair<std::vector<std::string>, std::unique_ptr<StagedFile>>> staged;
  std::vector<unsigned char> buffer(64 * 1024);
  Summary summary;

  Entry entry;
  while (tar.Next(entry)) {
    EntryPath path = CheckEntryName(entry.name);
    std::string refusal = RefusalOfKind(entry);
    if (refusal.empty()) refusal = path.refusal;
    if (refusal.empty() && entry.kind == Entry::Kind::File && path.parts.empty()) {
      refusal = "položka nemá jméno";
    }
    if (!refusal.empty()) {
      reporter.Refused(entry.name, refusal);
      ++summary.refused;
      continue;
    }
    if (entry.kind == Entry::Kind::Folder) {
      if (!path.parts.empty()) output.MakeFolder(path.parts);
      continue;
    }
    std::unique_ptr<StagedFile> file = output.Stage(path.parts);
    while (const size_t got = tar.ReadData(buffer.data(), buffer.size())) file->Write(buffer.data(), got);
    file->Close();
    reporter.Unpacked(path.parts);
    staged.emplace_back(std::move(path.parts), std::move(file));
  }
  tar.Finish();

  for (auto& [parts, file] : staged) {
    try {
      file->Commit();
      ++summary.files;
    } catch (const Failure& failure) {
      reporter.NotPlaced(parts, failure.what());
      ++summary.notPlaced;
    }
  }
  return summary;
}

}  // namespace unpacker
