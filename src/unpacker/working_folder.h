#pragma once
// The run's own folder inside the target, "~rozbalovani.tmp", hidden: every entry is written there
// first. Nothing in it is under a product's name, so a run killed at any point before the move
// leaves the product as it was, and the next run takes the folder away first.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "extract.h"

namespace unpacker::win32 {

class WorkingFolder {
 public:
  // `target`: the "\\?\" path of the target folder, which need not exist yet. A working folder
  // left by a killed run goes first, never following a link out of it; throws Failure(Write) when
  // something in it cannot safely go.
  // `volumeLength`: the part of it that names the volume ("\\?\C:").
  WorkingFolder(std::wstring target, size_t volumeLength);

  const std::wstring& path() const { return path_; }
  bool made() const { return made_; }

  // Whether the first part names this folder, by its name in any case or its short name.
  bool Named(const std::string& firstPart) const;

  // Both as Output's: make folders and files below the working folder, with the same refusals.
  std::string MakeFolder(const std::vector<std::string>& parts);
  std::unique_ptr<OutputFile> Create(const std::vector<std::string>& parts, uint64_t size,
                                     const std::wstring& shown, std::string& refusal);

  // Files and bytes it holds, as the entries replaced each other.
  uint64_t files() const { return files_; }
  uint64_t bytes() const { return bytes_; }

  // Takes the folder away with what is left in it.
  void Remove();

  // Makes the target folder and its missing parents, remembering which it made.
  void MakeTarget();
  // Takes away the target folders MakeTarget made, deepest first, as far as they are empty.
  void RemoveMadeTargetFolders();

 private:
  void Make();
  // Makes parts[0, count) below the folder; why the entry is refused, or nothing.
  std::string Reach(const std::vector<std::string>& parts, size_t count, std::wstring& folder);
  // What a staged folder holds, for the counts, before it goes.
  void Uncount(const std::wstring& folder);

  std::wstring target_;
  size_t volumeLength_;
  std::wstring path_;
  std::string shortName_;  // UTF-8, once made; empty when the volume gives none
  bool made_ = false;
  std::unordered_set<std::wstring> known_;  // folders made below it: most files share one
  std::vector<std::wstring> madeTarget_;    // the target folder and parents this run made
  uint64_t files_ = 0, bytes_ = 0;
};

}  // namespace unpacker::win32
