#pragma once
// What the unpacker's Windows side shares: messages about files and paths.
#include <windows.h>

#include <string>

#include "failure.h"

namespace unpacker::win32 {

// A path or name for a message, UTF-8 as messages.h takes it: nothing in it can steer the console.
std::string Shown(const std::wstring& path);

// The system's text for a code, to end a sentence of ours.
std::string SystemMessage(DWORD code);

// `what` is one of messages.h's kCannot... texts.
Failure WriteFailure(const std::string& what, const std::wstring& path, DWORD code);

// A "\\?\" path as the user knows it.
std::wstring WithoutPrefix(const std::wstring& path);

}  // namespace unpacker::win32
