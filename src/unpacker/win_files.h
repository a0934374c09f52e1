#pragma once
// What the unpacker's Windows side shares: messages about files, "\\?\" paths.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive.h"

#include <win/handle.h>

namespace unpacker::win32 {

// A path or name for a message, UTF-8 as messages.h takes it: nothing in it can steer the console.
std::string Shown(const std::wstring& path);

// The system's text for a code, to end a sentence of ours.
std::string SystemMessage(DWORD code);

// `what` is one of messages.h's kCannot... texts.
Failure WriteFailure(const std::string& what, const std::wstring& path, DWORD code);

// A "\\?\" path as the user knows it.
std::wstring WithoutPrefix(const std::wstring& path);

// The parts joined with "\" after `base`.
std::wstring Joined(std::wstring base, const std::vector<std::string>& parts, size_t count);

// The name on disk of what the path names (its long name, in its own case), and whether it is a
// folder; false when nothing is there.
bool FoundName(const std::wstring& path, std::wstring& name, bool& folder, uint64_t& size);

// Another program may hold a name for a moment: a virus scanner or an indexer reading a file just
// written, a window listing a folder. Windows then refuses to move or delete the name, or a folder
// above it, with a sharing or access error that passes. Such a step is tried again for a few
// seconds; the waiting is counted over all steps, so that a target that refuses for good is not
// waited on name after name.
class Patience {
 public:
  // Runs `step` (a call that sets the last error when it fails) until it succeeds, fails for
  // another reason, or the time is spent; GetLastError() then tells why it failed.
  template <typename Step>
  bool Try(Step step) {
    DWORD pause = 5, waited = 0;
    while (!step()) {
      const DWORD error = GetLastError();
      if (!Passing(error) || waited >= kStepMs || spentMs_ >= kRunMs) {
        SetLastError(error);
        return false;
      }
      Sleep(pause);
      waited += pause;
      spentMs_ += pause;
      pause = std::min<DWORD>(pause * 2, 250);
    }
    return true;
  }

 private:
  static bool Passing(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
  }

  static constexpr DWORD kStepMs = 3000, kRunMs = 20000;
  DWORD spentMs_ = 0;
};

}  // namespace unpacker::win32
