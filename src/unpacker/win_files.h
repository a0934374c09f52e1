#pragma once
// What the unpacker's Windows side shares: messages about files, "\\?\" paths.
#include <windows.h>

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

}  // namespace unpacker::win32
