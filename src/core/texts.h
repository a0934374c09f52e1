#pragma once
// Every text setup.exe shows, in one place: its error boxes' texts and captions. (The window's own
// captions are its layout's, src/setup/res/tform1.layout; its file description is its version
// resource's, src/setup/CMakeLists.txt; the title is the program's file name.) Texts with a path or
// a number in them are functions.
#include <string>

namespace core {

// The drive box's own error box, for a drive that cannot be opened.
extern const wchar_t kDriveErrorText[];
extern const wchar_t kDriveErrorCaption[];

// An error box's text: the failure's message with a full stop appended unless it ends in one.
std::wstring WithFullStop(const std::wstring& message);

// A failed request for a folder or drive by the system's error code, without a full stop (the
// error box adds it): "File not found" for 2, ..., "I/O error 21" for a code without its own text.
std::wstring IoErrorText(unsigned long code);

// The system's text for an error code it has no text of its own for: this, then the number.
extern const wchar_t kUnknownSystemError[];

// A failure of no known kind.
extern const wchar_t kUnknownFailure[];

// Unpack cannot tell the folder the installation was started from.
extern const wchar_t kNoSourceFolder[];

// The unpacker `program` cannot be started; `reason` is the system's.
std::wstring CannotStartText(const std::wstring& program, const std::wstring& reason);

// The unpacker cannot be started because the target, given relative to the working directory,
// needs that directory, whose path is too long to start a program in.
std::wstring TargetNeedsFullPathText(const std::wstring& program, const std::wstring& target);

// A DLL of the system that cannot be loaded from System32; `reason` is the system's.
std::wstring SystemDllText(const std::wstring& dll, const std::wstring& reason);

// setup.exe is signed, and the unpacker `program` beside it is not signed by the same publisher:
// unsigned, changed after signing, or signed by another.
std::wstring NotThePublishersUnpackerText(const std::wstring& program);

// setup.exe `program` carries a signature that does not hold: its publisher cannot be told.
std::wstring BrokenOwnSignatureText(const std::wstring& program);

// The signature of `program` cannot be checked; `reason` is the system's.
std::wstring CannotCheckSignatureText(const std::wstring& program, const std::wstring& reason);

}  // namespace core
