#pragma once
// The target folder: the user's path read by Windows' rules, the room on the volume it is really
// on, and the move of the working folder's contents into place once the archive has checked out.
#include <memory>
#include <string>
#include <vector>

#include "extract.h"
#include "working_folder.h"

namespace unpacker::win32 {

class TargetFolder : public Output {
 public:
  // `target` as the user typed it. Throws Failure(Write) when it cannot be used.
  explicit TargetFolder(const std::wstring& target);

  size_t RootUnits() const override;
  uint64_t ClusterSize() const override;
  uint64_t FreeRoom() const override;
  std::string MakeFolder(const std::vector<std::string>& parts) override;
  std::unique_ptr<OutputFile> Create(const std::vector<std::string>& parts, uint64_t size,
                                     std::string& refusal) override;
  Placed Keep(Reporter& reporter) override;
  void Abandon() override;

  // The path the user knows, for messages: the target as given and the entry's parts.
  std::wstring Shown(const std::vector<std::string>& parts) const;
  const std::wstring& shown() const { return shown_; }

 private:
  void RefuseDevices(const std::wstring& given) const;
  // The deepest folder of the target's path that exists, ending in "\": the volume it is on is the
  // one that takes the files, whatever drive letter the path starts with.
  std::wstring DeepestExisting() const;

  std::wstring shown_;  // the target as given, ending in "\"
  std::wstring root_;   // "\\?\" path of the target, without a trailing "\" below the volume
  size_t volumeLength_ = 0;
  std::unique_ptr<WorkingFolder> working_;
};

}  // namespace unpacker::win32
