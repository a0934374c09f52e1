// unpack_timer.exe: times a program started as setup.exe starts the unpacker, for bench/unpack.sh.
//   unpack_timer.exe <result-file> <ends-with> <command line...>
// <ends-with>: "exit" times a console program in a console of its own to its end; "window" times the
// unpacker, started without a console, until its window shows the result (its button reads
// "Zavřít"), then closes the window; any other text times a console program in a console of its
// own until that text shows there (an older unpacker's request for a key, which then gets one).
// Writes "<seconds> <peak working set in bytes> <exit code>" to the result file.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>

namespace {

// Whether the text shows in the lines around the cursor of the console this process is attached to.
bool ConsoleShows(const std::wstring& text) {
  const HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  bool shows = false;
  if (GetConsoleScreenBufferInfo(out, &info)) {
    const SHORT top = info.dwCursorPosition.Y > 3 ? info.dwCursorPosition.Y - 3 : 0;
    const DWORD count = static_cast<DWORD>(info.dwSize.X) * (info.dwCursorPosition.Y - top + 1);
    std::wstring screen(count, L' ');
    DWORD read = 0;
    if (ReadConsoleOutputCharacterW(out, &screen[0], count, COORD{0, top}, &read)) {
      shows = screen.find(text) != std::wstring::npos;
    }
  }
  CloseHandle(out);
  return shows;
}

// Whether the process's unpacker window shows the result: its one button reads "Zavřít". Null
// while it has not.
HWND WindowWithResult(DWORD processId) {
  for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, L"SetupUnpacker", nullptr)) != nullptr;) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    const HWND button = owner == processId ? FindWindowExW(w, nullptr, L"Button", nullptr) : nullptr;
    wchar_t text[16] = L"";
    if (button && SendMessageW(button, WM_GETTEXT, 16, reinterpret_cast<LPARAM>(text)) &&
        std::wstring(text) == L"&Zav\u0159\u00edt") {
      return w;
    }
  }
  return nullptr;
}

void PressEnter() {
  const HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
  INPUT_RECORD keys[2]{};
  for (int i = 0; i < 2; ++i) {
    keys[i].EventType = KEY_EVENT;
    keys[i].Event.KeyEvent.bKeyDown = i == 0;
    keys[i].Event.KeyEvent.wRepeatCount = 1;
    keys[i].Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
    keys[i].Event.KeyEvent.uChar.UnicodeChar = L'\r';
  }
  DWORD written = 0;
  WriteConsoleInputW(in, keys, 2, &written);
  CloseHandle(in);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: unpack_timer.exe <result-file> <ends-with> <command line...>\n");
    return 2;
  }
  const std::wstring endsWith = argv[2];
  // The rest of the command line as it came, quotes and all.
  std::wstring line = GetCommandLineW();
  for (int word = 0; word < 3; ++word) {
    bool quoted = false;
    size_t i = 0;
    while (i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t'))) quoted ^= line[i++] == L'"';
    line = line.substr(line.find_first_not_of(L" \t", i));
  }

  FreeConsole();
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const bool window = endsWith == L"window";
  if (window) {  // as setup.exe: without the activation, nothing inherited, no console
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNA;
  }
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, window ? DETACHED_PROCESS : CREATE_NEW_CONSOLE,
                      nullptr, nullptr, &startup, &process)) {
    return 1;
  }
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  if (window) {
    // Every 50 ms, as the console below.
    HWND shown = nullptr;
    while (!(shown = WindowWithResult(process.dwProcessId)) &&
           WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT) {
    }
    QueryPerformanceCounter(&end);
    GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory);
    if (shown) PostMessageW(shown, WM_COMMAND, IDOK, 0);
    WaitForSingleObject(process.hProcess, INFINITE);
  } else if (endsWith == L"exit") {
    WaitForSingleObject(process.hProcess, INFINITE);
    QueryPerformanceCounter(&end);
    GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory);
  } else {
    while (!AttachConsole(process.dwProcessId)) Sleep(1);
    // Every 50 ms: reading the console costs its host work the program under test waits for.
    while (!ConsoleShows(endsWith) && WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT) {
    }
    QueryPerformanceCounter(&end);
    GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory);
    PressEnter();
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  FILE* result = _wfopen(argv[1], L"w");
  if (!result) return 1;
  std::fprintf(result, "%.3f %llu %lu\n", double(end.QuadPart - start.QuadPart) / frequency.QuadPart,
               static_cast<unsigned long long>(memory.PeakWorkingSetSize), code);
  std::fclose(result);
  return 0;
}
