// setup.exe: the installer's front end. One window to choose the target folder; then the kit's
// unpacker is started on its archive and the program ends.
#include "setup1.h"

#include <ui/exceptions.h>
#include <win/system.h>

#include <core/app_title.h>
#include <core/texts.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  try {
    // Before anything can load a DLL (Common Controls alone pulls in more): DLLs come from System32
    // only, never from the medium beside us or the working directory, where anyone may have put one.
    win::RestrictDllSearch();
    ui::TApplication application(instance);
    application.CreateForm(Form1);
    return application.Run();
  } catch (...) {
    // Start-up failed outside any handler: nothing was shown, nothing is launched.
    const std::wstring message = ui::CurrentExceptionText();
    const std::wstring title = core::AppTitleFromExePath(win::ModuleFileName(nullptr));
    MessageBoxW(nullptr, core::WithFullStop(message).c_str(), title.c_str(), MB_OK | MB_ICONERROR);
    return 1;
  }
}
