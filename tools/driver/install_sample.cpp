// install_sample.exe: starts a kit's setup.exe the way the desktop does (no console), for the run
// command, with the window driver (driver.h).
//   install_sample.exe <kit>
//       The user drives the window; returns when setup.exe and the unpacker it started have ended.
//   install_sample.exe <kit> <product> <target> <shots>
//       Drives one installation: types the target, saves the window as <shots>\setup-window.bmp,
//       presses Alt+R, waits until every file of the product is in place and the unpacker's window
//       shows the result, saves that window as <shots>\unpacker-window.bmp and presses Enter in it.
//       Exits with the unpacker's exit code.
// Folders are Unix paths, as the run command knows them.
#include "driver.h"

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

namespace {

using namespace e2e;

void Say(const std::wstring& line) {
  std::printf("install_sample: %s\n", Utf8(line).c_str());
  std::fflush(stdout);
}

std::wstring Dos(const wchar_t* unixPath) { return DosPath(Utf8(unixPath).c_str()); }

// The files below a folder by their names relative to it, with their sizes.
std::map<std::wstring, DWORD> NamesBelow(const std::wstring& folder) {
  std::map<std::wstring, DWORD> names;
  ForEachBelow(folder, [&names](const std::wstring& relative, const WIN32_FIND_DATAW& found) {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names[relative] = found.nFileSizeLow;
  });
  return names;
}

// setup.exe with no console, as the desktop starts it, so that the unpacker shows its own window; in
// a job, so that the wait covers the unpacker too.
Process StartSetup(const std::wstring& kit) { return Process::StartWithoutConsole(kit + L"\\setup.exe", kit); }

// A window as it shows on the screen, as a 24-bit BMP file.
void SaveBmp(HWND window, const std::wstring& path) { WriteBmp(path, CaptureScreen(ScreenRectOf(window))); }

int DriveOneInstallation(const Process& setup, const std::wstring& product, const std::wstring& target,
                         const std::wstring& shots) {
  const HWND form = WaitForWindow(setup.Id(), L"TForm1", L"Setup");
  const HWND edit = OnlyChild(form, L"Edit");
  Activate(form);
  ReplaceText(edit, target);
  Say(L"typed the target " + target);
  Sleep(200);  // the caret and the text drawn
  SaveBmp(form, shots + L"\\setup-window.bmp");
  PressKeys({VK_MENU, 'R'});
  Say(L"pressed Alt+R (Rozbal)");
  if (!setup.WaitForExit()) throw std::runtime_error("setup.exe did not end");

  const win::KernelHandle unpacker = FindUnpacker(setup.Id());
  if (!unpacker) throw std::runtime_error("setup.exe started no setup.dat");
  // Files are written one after another under their final names: names and sizes tell when it is done.
  const std::map<std::wstring, DWORD> expected = NamesBelow(product);
  if (!WaitUntil([&] { return NamesBelow(target) == expected; }, 60s)) {
    throw std::runtime_error("the product did not land in the target folder");
  }
  const UnpackerWindow w = WaitForUnpackerWindow(GetProcessId(unpacker.get()));
  if (!WaitUntil([&] { return !TextOf(w.button).empty() && TextOf(w.button) != L"&Storno"; }, 60s)) {
    throw std::runtime_error("the unpacker's window shows no result");
  }
  Sleep(500);  // its last lines drawn
  SaveBmp(w.window, shots + L"\\unpacker-window.bmp");
  Activate(w.window);
  PressKeys({VK_RETURN});
  const std::optional<DWORD> code = WaitForExit(unpacker.get());
  if (!code) throw std::runtime_error("the unpacker did not end after Enter");
  Say(L"the unpacker ended with exit code " + std::to_wstring(*code));
  return static_cast<int>(*code);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2 && argc != 5) {
    std::fprintf(stderr, "usage: install_sample.exe <kit> [<product> <target> <shots>]\n");
    return 2;
  }
  try {
    const Process setup = StartSetup(Dos(argv[1]));
    if (argc == 2) {
      Say(L"setup.exe is running; choose a folder and press Rozbal, or Storno");
      while (!setup.WaitForJob()) {
        // as long as the user takes
      }
      return 0;
    }
    return DriveOneInstallation(setup, Dos(argv[2]), Dos(argv[3]), Dos(argv[4]));
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "install_sample: %s\n", failure.what());
    return 1;
  }
}
