#pragma once
// The target folder: the user's path read by Windows' rules, the room on the volume it is really
// on, and the file system below it on which the portable placement stages and places the product.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "extract.h"
#include "file_system.h"
#include "placement.h"

#include <win/handle.h>

namespace unpacker::win32 {

// The file system below the target, on which the placement stages and places the product.
class TargetFiles : public FileSystem {
 public:
  // `shown`: the target as given, ending in "\"; `root`: its "\\?\" path, `volumeLength` units of
  // which name the volume.
  TargetFiles(std::wstring shown, std::wstring root, size_t volumeLength)
      : shown_(std::move(shown)), root_(std::move(root)), volumeLength_(volumeLength) {}

  Found Look(const Parts& path) override;
  std::vector<std::pair<std::string, bool>> List(const Parts& folder) override;
  Status MakeFolder(const Parts& path) override;
  std::unique_ptr<OutputFile> Create(const Parts& path, uint64_t size, bool replace, Status& status) override;
  Status Remove(const Parts& path) override;
  Status RemoveTree(const Parts& path) override;
  Status Move(const Parts& from, const Parts& to, bool replace) override;
  Status SetAttributes(const Parts& path, uint32_t attributes) override;
  void Adopt(const Parts& path) override;
  Status Hold(const Parts& folder) override;
  void Release() override;
  Status Probe(const Parts& folder) override;
  std::string ShortName(const Parts& folder) override;
  void MakeRoot() override;
  void RemoveMadeRoot() override;
  void Pause(unsigned milliseconds) override;
  std::string Reason(uint32_t system) const override;
  std::string Shown(const Parts& path) const override;

  // The "\\?\" path of parts below the target.
  std::wstring Path(const Parts& parts) const;

 private:
  // The path the system holds for the target, links resolved, once it exists; empty before.
  const std::wstring& RootFinal();

  std::wstring shown_, root_;
  size_t volumeLength_;
  std::wstring rootFinal_;
  std::vector<std::wstring> madeRoot_;  // the target folder and parents this run made
  win::KernelHandle held_;              // the lock on the working folder, while this run uses it
  win::LibraryHandle security_;         // advapi32, once a name is moved below the top
};

class TargetFolder : public Output {
 public:
  // `target` as the user typed it. A working folder a run that has ended left there goes. Throws
  // Failure(Write) when the target cannot be used.
  explicit TargetFolder(const std::wstring& target);

  size_t RootUnits() const override;
  uint64_t ClusterSize() const override;
  uint64_t FreeRoom() const override;
  std::string MakeFolder(const std::vector<std::string>& parts) override { return placement_->MakeFolder(parts); }
  std::unique_ptr<OutputFile> Create(const std::vector<std::string>& parts, uint64_t size,
                                     std::string& refusal) override {
    return placement_->Create(parts, size, refusal);
  }
  Placed Keep(Reporter& reporter) override { return placement_->Keep(reporter); }
  void Abandon() override { placement_->Abandon(); }

  // The target as given, ending in "\".
  const std::wstring& shown() const { return shown_; }

 private:
  void RefuseDevices(const std::wstring& given) const;
  // The deepest folder of the target's path that exists, ending in "\": the volume it is on is the
  // one that takes the files, whatever drive letter the path starts with.
  std::wstring DeepestExisting() const;

  std::wstring shown_;  // the target as given, ending in "\"
  std::wstring root_;   // "\\?\" path of the target, without a trailing "\" below the volume
  size_t volumeLength_ = 0;
  std::unique_ptr<TargetFiles> files_;
  std::unique_ptr<Placement> placement_;
};

}  // namespace unpacker::win32
