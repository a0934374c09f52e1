#pragma once
// Loading the system's DLLs that are not imported directly.
#include <windows.h>

#include <win/handle.h>

namespace ui {

// A DLL of the system taken from System32 alone, never from the program's folder or the working
// directory (a medium anyone may have written to); null when it cannot be loaded. For DLLs that are
// not imported directly: only those that Windows always takes from System32 are.
win::LibraryHandle LoadSystemLibrary(const wchar_t* name);

}  // namespace ui
