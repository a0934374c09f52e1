/*
 * Puts the module that win's loader returns into an owning handle.
 */
#include "system_library.h"

#include <win/system.h>

namespace ui {

win::LibraryHandle LoadSystemLibrary(const wchar_t* name) {
  return win::LibraryHandle(win::LoadSystemDll(name));
}

}  // namespace ui
