#include "extract.h"

#include <utility>

#include "entry_name.h"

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

Survey Check(ByteSource& source, const Output& output, Reporter& reporter) {
  GzipStream stream(source);
  TarReader tar(stream);
  const uint64_t cluster = output.ClusterSize();
  Survey survey;
  Entry entry;
  while (tar.Next(entry)) {
    const std::string refusal = Refusal(entry, CheckEntryName(entry.name, output.RootUnits()));
    if (!refusal.empty()) {
      reporter.Refused(entry.name, refusal);
      ++survey.refused;
    } else if (entry.kind == Entry::Kind::File) {
      ++survey.files;
      survey.bytes += entry.size;
      survey.room += (entry.size + cluster - 1) / cluster * cluster;
    }
  }
  tar.Finish();
  return survey;
}

void Write(ByteSource& source, Output& output, Reporter& reporter, Summary& summary) {
  GzipStream stream(source);
  TarReader tar(stream);
  std::vector<unsigned char> buffer(1 << 20);
  Entry entry;
  while (tar.Next(entry)) {
    EntryPath path = CheckEntryName(entry.name, output.RootUnits());
    if (!Refusal(entry, path).empty()) continue;
    if (entry.kind == Entry::Kind::Folder) {
      if (!path.parts.empty()) output.MakeFolder(path.parts);
      continue;
    }
    std::unique_ptr<OutputFile> file;
    try {
      file = output.Create(path.parts, entry.size);
    } catch (const Failure& failure) {
      if (failure.kind() != Failure::Kind::Write) throw;
      reporter.NotWritten(path.parts, failure.what());
      ++summary.notWritten;
      continue;
    }
    while (const size_t got = tar.ReadData(buffer.data(), buffer.size())) {
      file->Write(buffer.data(), got);
      summary.bytes += got;
      reporter.Progress(summary.bytes, summary.files, path.parts);
    }
    file->Complete();
    ++summary.files;
    reporter.Progress(summary.bytes, summary.files, path.parts);
  }
  tar.Finish();
}

}  // namespace

Summary Extract(ByteSource& source, Output& output, Reporter& reporter) {
  const Survey survey = Check(source, output, reporter);
  output.Prepare(survey);
  reporter.Writing(survey);
  source.Rewind();
  Summary summary;
  summary.refused = survey.refused;
  try {
    Write(source, output, reporter, summary);
  } catch (...) {
    output.Abandon();
    throw;
  }
  return summary;
}

}  // namespace unpacker
