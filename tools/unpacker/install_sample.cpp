// install_sample.exe: starts a kit's setup.exe the way the desktop does (no console), for the run
// command, with the end-to-end tests' driver.
//   install_sample.exe <kit>
//       The user drives the window; returns when setup.exe and the unpacker it started have ended.
//   install_sample.exe <kit> <product> <target> <shots>
//       Drives one installation: types the target, saves the window as <shots>\setup-window.bmp,
//       presses Alt+R, waits until every file of the product is in place, saves the unpacker's
//       console as <shots>\unpacker-console.bmp and presses Enter in it. Exits with the unpacker's
//       exit code.
// Folders are Unix paths, as the run command knows them.
#include "driver.h"  // windows.h first

#include <tlhelp32.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

namespace {

using namespace e2e;

constexpr wchar_t kConsoleClass[] = L"WineConsoleClass";
constexpr wchar_t kConsoleTitle[] = L"Setup \u2013 rozbalov\u00e1n\u00ed";

std::string Utf8(const std::wstring& text) {
  std::string out(text.size() * 3, '\0');
  out.resize(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(),
                                 static_cast<int>(out.size()), nullptr, nullptr));
  return out;
}

void Say(const std::wstring& line) {
  std::printf("install_sample: %s\n", Utf8(line).c_str());
  std::fflush(stdout);
}

std::wstring Dos(const wchar_t* unixPath) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, unixPath, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, unixPath, -1, utf8.data(), size, nullptr, nullptr);
  return DosPath(utf8.c_str());
}

// The names of the files below a folder, relative to it.
void NamesBelow(const std::wstring& folder, const std::wstring& relative, std::map<std::wstring, bool>& names) {
  WIN32_FIND_DATAW found{};
  HANDLE raw = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (raw == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      NamesBelow(folder + L'\\' + name, relative + name + L'\\', names);
    } else {
      names[relative + name] = true;
    }
  } while (FindNextFileW(raw, &found));
  FindClose(raw);
}

std::map<std::wstring, bool> NamesBelow(const std::wstring& folder) {
  std::map<std::wstring, bool> names;
  NamesBelow(folder, L"", names);
  return names;
}

// A screen area as a 24-bit BMP file.
void SaveBmp(const RECT& rect, const std::wstring& path) {
  const Capture capture = CaptureScreen(rect);
  const int stride = (capture.width * 3 + 3) & ~3;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = capture.width;
  info.biHeight = capture.height;  // rows from the bottom
  info.biPlanes = 1;
  info.biBitCount = 24;
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + stride * capture.height;
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
  bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
  for (int y = capture.height - 1; y >= 0; --y) {
    std::string row(stride, '\0');
    for (int x = 0; x < capture.width; ++x) {
      const COLORREF c = capture.At(x, y);
      row[x * 3] = static_cast<char>(GetBValue(c));
      row[x * 3 + 1] = static_cast<char>(GetGValue(c));
      row[x * 3 + 2] = static_cast<char>(GetRValue(c));
    }
    bytes += row;
  }
  WriteBytes(path, bytes);
}

RECT WindowRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

// setup.exe with no console, as the desktop starts it, so that the unpacker gets a console window of
// its own; in a job, so that the wait covers the unpacker too.
struct Started {
  Handle job, process;
  DWORD id = 0;
};

Started StartSetup(const std::wstring& kit) {
  Started started;
  started.job.reset(CreateJobObjectW(nullptr, nullptr));
  const std::wstring exe = kit + L"\\setup.exe";
  std::wstring commandLine = L"\"" + exe + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED | DETACHED_PROCESS,
                      nullptr, kit.c_str(), &startup, &info)) {
    throw std::runtime_error("cannot start " + Utf8(exe) + ": " + Utf8(SystemMessage(GetLastError())));
  }
  started.process.reset(info.hProcess);
  started.id = info.dwProcessId;
  AssignProcessToJobObject(started.job.get(), info.hProcess);
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);
  return started;
}

bool JobEmpty(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
  QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr);
  return info.ActiveProcesses == 0;
}

Handle FindUnpacker(DWORD setupId) {
  const Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ParentProcessID == setupId && _wcsicmp(entry.szExeFile, L"setup.dat") == 0) {
      return Handle(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
    }
  }
  return nullptr;
}

int DriveOneInstallation(const Started& setup, const std::wstring& product, const std::wstring& target,
                         const std::wstring& shots) {
  const HWND form = WaitForWindow(setup.id, L"TForm1", L"Setup");
  const std::vector<HWND> edits = ChildWindows(form, L"Edit");
  if (edits.size() != 1) throw std::runtime_error("the setup window has no single target field");
  Activate(form);
  ClickCentre(edits.front());
  PressKeys({VK_END});
  PressKeys({VK_SHIFT, VK_HOME});
  TypeText(target);
  if (!WaitUntil([&] { return TextOf(edits.front()) == target; })) {
    throw std::runtime_error("the target field did not take the typed text");
  }
  Say(L"typed the target " + target);
  Sleep(200);  // the caret and the text drawn
  SaveBmp(WindowRect(form), shots + L"\\setup-window.bmp");
  PressKeys({VK_MENU, 'R'});
  Say(L"pressed Alt+R (Rozbal)");
  if (WaitForSingleObject(setup.process.get(), static_cast<DWORD>(kTimeout.count())) != WAIT_OBJECT_0) {
    throw std::runtime_error("setup.exe did not end");
  }

  const Handle unpacker = FindUnpacker(setup.id);
  if (!unpacker) throw std::runtime_error("setup.exe started no setup.dat");
  // Files take their final names only at the end, so the names tell when it is done.
  const std::map<std::wstring, bool> expected = NamesBelow(product);
  if (!WaitUntil([&] { return NamesBelow(target) == expected; }, 60s)) {
    throw std::runtime_error("the product did not land in the target folder");
  }
  HWND console = nullptr;
  if (!WaitUntil([&] { return (console = FindWindowW(kConsoleClass, kConsoleTitle)) != nullptr; })) {
    throw std::runtime_error("the unpacker shows no console window");
  }
  Sleep(500);  // its last lines drawn
  SaveBmp(WindowRect(console), shots + L"\\unpacker-console.bmp");
  Activate(console);
  PressKeys({VK_RETURN});
  if (WaitForSingleObject(unpacker.get(), static_cast<DWORD>(kTimeout.count())) != WAIT_OBJECT_0) {
    throw std::runtime_error("the unpacker did not end after a key press");
  }
  DWORD code = 1;
  GetExitCodeProcess(unpacker.get(), &code);
  Say(L"the unpacker ended with exit code " + std::to_wstring(code));
  return static_cast<int>(code);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2 && argc != 5) {
    std::fprintf(stderr, "usage: install_sample.exe <kit> [<product> <target> <shots>]\n");
    return 2;
  }
  try {
    const Started setup = StartSetup(Dos(argv[1]));
    if (argc == 2) {
      Say(L"setup.exe is running; choose a folder and press Rozbal, or Storno");
      while (!JobEmpty(setup.job.get())) Sleep(200);
      return 0;
    }
    return DriveOneInstallation(setup, Dos(argv[2]), Dos(argv[3]), Dos(argv[4]));
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "install_sample: %s\n", failure.what());
    return 1;
  }
}
