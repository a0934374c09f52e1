#pragma once
// The target folder: the user's path read by Windows' rules, the room on the volume it is really
// on, and the file system below it on which the portable placement stages and places the product,
// every step through a handle the run holds.
#include <memory>
#include <string>
#include <vector>

#include "file_system.h"

namespace unpacker::win32 {

class TargetFolder : public FileSystem {
 public:
  // `target` as the user typed it. Throws Failure(Write) when it cannot be used.
  explicit TargetFolder(const std::wstring& target);

  // The target as given, ending in "\".
  const std::wstring& shown() const { return shown_; }

  ItemPtr OpenTarget(bool make, Status& status) override;
  void RemoveMadeTarget() override;
  ItemPtr Open(Item& folder, const std::u16string& name, Found& found, Status& status) override;
  Status List(Item& folder, std::vector<Listed>& names) override;
  ItemPtr MakeFolder(Item& folder, const std::u16string& name, bool guarded, Identity& identity,
                     Status& status) override;
  std::unique_ptr<OutputFile> MakeFile(Item& folder, const std::u16string& name, uint64_t size, Identity& identity,
                                       Status& status) override;
  Status Delete(Item& item) override;
  Status Rename(Item& item, Item& folder, const std::u16string& name, bool replace) override;
  Status SetAttributes(Item& item, uint32_t attributes) override;
  Status Adopt(Item& item) override;
  ItemPtr Lock(Item& folder, const std::u16string& name, bool make, Status& status) override;
  Status Guarded(Item& folder, bool& guarded) override;
  std::u16string ShortName(Item& folder) override;
  size_t RootUnits() const override;
  uint64_t ClusterSize() const override;
  Status FreeRoom(uint64_t& free) const override;
  void Pause(unsigned milliseconds) override;
  std::string Reason(uint32_t system) const override;
  std::string Shown(const std::u16string& path) const override;

 private:
  void RefuseDevices(const std::wstring& given) const;
  // The deepest folder of the target's path that exists, ending in "\": the volume it is on is the
  // one that takes the files, whatever drive letter the path starts with.
  std::wstring DeepestExisting() const;
  void MakeTarget();

  std::wstring shown_;  // the target as given, ending in "\"
  std::wstring root_;   // "\\?\" path of the target, without a trailing "\" below the volume
  size_t volumeLength_ = 0;
  std::vector<std::wstring> madeTarget_;  // the target folder and parents this run made
};

}  // namespace unpacker::win32
