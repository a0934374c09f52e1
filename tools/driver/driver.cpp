/*
 * Starts programs in a job object, finds their windows, works them with clicks and keys, and reads
 * back their texts, pixels and records. The three ways to start a Process share Launch, and the
 * job then serves to count, await and end whatever the program started. Window searches poll until
 * a timeout, since the other process works at its own pace. Clicks are posted to the window under
 * a point, while keys are real input that goes to whatever has the focus, so a click or Activate
 * must come before PressKeys or TypeText. Most failures are thrown as std::runtime_error through
 * Fail.
 */
#include "driver.h"

#include <tlhelp32.h>

#include <algorithm>
#include <stdexcept>

namespace e2e {

namespace {

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

// The default argument is evaluated at each call, so it picks up the thread's last error there. A
// caller that must make another system call first saves the code and passes it, as Launch does.
[[noreturn]] void FailWithError(const std::string& what, DWORD error = GetLastError()) {
  Fail(what + ": " + Utf8(SystemErrorText(error)) + " (" + std::to_string(error) + ")");
}

// The test's environment with the extra variables set, as a block for CreateProcessW.
std::vector<wchar_t> EnvironmentBlock(const Process::Environment& extra) {
  // Entries are kept as "NAME=value" strings, so that a variable to be set can first be removed
  // under whatever case it was inherited.
  std::vector<std::wstring> entries;
  const std::unique_ptr<wchar_t, decltype(&FreeEnvironmentStringsW)> strings(GetEnvironmentStringsW(),
                                                                           &FreeEnvironmentStringsW);
  // The system's block is a run of null-terminated strings closed by an empty one: each step skips
  // a string and its null, and the empty string stops the loop.
  for (const wchar_t* p = strings.get(); *p; p += wcslen(p) + 1) entries.emplace_back(p);
  for (const auto& [name, value] : extra) {
    // Names compare without case; the "=C:" entries start with "=".
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&name](const std::wstring& entry) {
                                   // The search starts at index 1 so that "=C:=C:\dir" splits at
                                   // its second "=" and has the name "=C:". For "Path=x" eq is 4,
                                   // and the four letters before it are compared with the name.
                                   const size_t eq = entry.find(L'=', 1);
                                   return CompareStringOrdinal(entry.c_str(), static_cast<int>(eq),
                                                               name.c_str(), static_cast<int>(name.size()),
                                                               TRUE) == CSTR_EQUAL;
                                 }),
                  entries.end());
    // Added after the erase, so a name occurs once in the block even if the inherited environment
    // had it too.
    entries.push_back(name + L'=' + value);
  }
  std::vector<wchar_t> block;
  for (const std::wstring& entry : entries) {
    block.insert(block.end(), entry.begin(), entry.end());
    block.push_back(L'\0');
  }
  // A second null after the last entry's own ends the block; without it CreateProcessW would read
  // on past the vector.
  block.push_back(L'\0');
  return block;
}

JOBOBJECT_BASIC_ACCOUNTING_INFORMATION Accounting(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
  if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr))
    FailWithError("QueryInformationJobObject");
  return info;
}

// Gives 0 if the window is gone by now, which matches no process that a test started.
DWORD ProcessOf(HWND window) {
  DWORD id = 0;
  GetWindowThreadProcessId(window, &id);
  return id;
}

// Hands over the whole batch in one call, so that no other input gets in between its events.
// SendInput returns how many it inserted, and anything less than all is a failure.
void SendInputs(std::vector<INPUT>& inputs) {
  const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  if (sent != inputs.size()) FailWithError("SendInput");
}

// Fills in both the virtual key and its scan code, for programs that look at either. The flags are
// 0 for a press and KEYEVENTF_KEYUP for a release.
INPUT KeyInput(WORD key, DWORD flags) {
  // The keys of the navigation block are "extended": they share scan codes with the number pad.
  static constexpr WORD kExtended[] = {VK_INSERT, VK_DELETE, VK_HOME, VK_END, VK_PRIOR,
                                       VK_NEXT,   VK_LEFT,   VK_UP,   VK_RIGHT, VK_DOWN};
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = flags;
  if (std::find(std::begin(kExtended), std::end(kExtended), key) != std::end(kExtended))
    input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
  return input;
}

// Carries one UTF-16 unit in the scan code field, with the virtual key left 0 as KEYEVENTF_UNICODE
// demands. Text can so be typed whatever the keyboard layout; a character beyond U+FFFF takes two
// such inputs, one for each half of its pair.
INPUT UnicodeInput(wchar_t c, DWORD flags) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wScan = c;
  input.ki.dwFlags = KEYEVENTF_UNICODE | flags;
  return input;
}

// Turns a caption such as "&Yes" into "Yes". Each "&" goes, so a doubled one, which shows as a
// literal "&", vanishes as well.
std::wstring WithoutAccelerator(std::wstring text) {
  text.erase(std::remove(text.begin(), text.end(), L'&'), text.end());
  return text;
}

// The pixels of a bitmap, top row first.
std::vector<COLORREF> PixelsOf(HDC dc, HGDIOBJ bitmap, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height asks for the rows from the top down, so the pixel (x, y) is at y * width +
  // x. With 32 bits a pixel the rows need no padding.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<DWORD> bgra(static_cast<size_t>(width) * height);
  if (!GetDIBits(dc, static_cast<HBITMAP>(bitmap), 0, height, bgra.data(), &info, DIB_RGB_COLORS))
    Fail("GetDIBits failed");
  std::vector<COLORREF> pixels;
  pixels.reserve(bgra.size());
  // The bitmap has blue in the lowest byte and COLORREF has red there, so the two change places:
  // 0x00FF8000 becomes RGB(255, 128, 0), which is 0x000080FF.
  for (DWORD p : bgra) pixels.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
  return pixels;
}

// Whether the icon shown in a message box's icon control is the system's error icon: the control's
// pixels against the error icon drawn on the control's background.
bool ShowsErrorIcon(HWND iconControl) {
  const Capture shown = CaptureScreen(ScreenRectOf(iconControl));
  const int size = GetSystemMetrics(SM_CXICON);
  // A control smaller than the icon cannot be compared pixel by pixel, and At would be asked for
  // points outside the capture.
  if (shown.width < size || shown.height < size) return false;
  const win::WindowDC screen(nullptr);
  const win::MemoryDC memory(CreateCompatibleDC(screen));
  const win::GdiObject bitmap(CreateCompatibleBitmap(screen, size, size));
  {
    // The inner scope puts the old bitmap back into the memory DC before PixelsOf runs, because
    // GetDIBits needs a bitmap that is not selected into a DC.
    const win::Selected selected(memory.get(), bitmap.get());
    const RECT all{0, 0, size, size};
    // The control's top left pixel is taken for its background, so that the transparent parts of
    // the expected icon have the same colour as on the screen.
    const win::GdiObject background(CreateSolidBrush(shown.At(0, 0)));
    FillRect(memory.get(), &all, static_cast<HBRUSH>(background.get()));
    DrawIconEx(memory.get(), 0, 0, LoadIconW(nullptr, IDI_ERROR), size, size, 0, nullptr, DI_NORMAL);
  }
  const std::vector<COLORREF> expected = PixelsOf(memory.get(), bitmap.get(), size, size);
  int differ = 0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) differ += shown.At(x, y) != expected[static_cast<size_t>(y) * size + x];
  }
  // For a 32 by 32 icon there are 1024 pixels: 51 that differ give 1020 and pass, 52 give 1040 and
  // do not.
  return differ * 20 < size * size;  // under 5% off
}

// The file's bytes; nothing if there is no such file.
std::optional<std::string> BytesOf(const std::wstring& path) {
  const win::FileHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    // Only a missing file gives nothing. Other errors are thrown, and among them is a missing
    // folder on the way, which has an error code of its own.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return {};
    FailWithError("cannot open " + Utf8(path));
  }
  std::string bytes;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
  return bytes;
}

// Undoes percent escapes. The bytes are gathered first and widened together, because one character
// may be spread over several escapes: "%C4%8D" gives the bytes C4 8D, which are the single letter
// U+010D.
std::wstring Unescaped(const std::string& value) {
  std::string bytes;
  for (size_t i = 0; i < value.size(); ++i) {
    // A "%" counts as an escape only with two more characters behind it: in "a%4" it is kept as it
    // stands. Two characters that do not start a hex number make std::stoi throw.
    if (value[i] == '%' && i + 2 < value.size()) {
      bytes += static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      bytes += value[i];
    }
  }
  return Widen(bytes);
}

void ClickAt(POINT point, int clicks) {
  // A click is posted as the mouse messages that the window under the point would get. Real mouse
  // input (SetCursorPos + SendInput) loses clicks under Wine: every process that handles mouse input
  // moves the X pointer to where it last saw the cursor, and that lags behind, so a click often lands
  // where the pointer was before (measured: 4 to 8 of 20 clicks in a row; a double-click then opens
  // the entry an earlier click was on). Keys stay real input.
  const HWND hit = WindowFromPoint(point);
  if (!hit) Fail("no window under the point");
  // The messages are posted straight to the window and would not bring it to the front by
  // themselves, as a real click does. Keys sent afterwards need it there.
  Activate(GetAncestor(hit, GA_ROOT));
  POINT client = point;
  // The button and move messages carry client coordinates of the window that gets them, here the
  // innermost one under the point, not its top-level window.
  ScreenToClient(hit, &client);
  const LPARAM at = MAKELPARAM(client.x, client.y);
  if (!PostMessageW(hit, WM_MOUSEMOVE, 0, at)) FailWithError("PostMessageW");
  // Two clicks come out as down, up, double-click, up if the class has CS_DBLCLKS, and as down,
  // up, down, up if not.
  for (int i = 0; i < clicks; ++i) {
    // The second press of a double-click reaches a window whose class asks for them as such.
    const UINT press = i % 2 == 1 && (GetClassLongPtrW(hit, GCL_STYLE) & CS_DBLCLKS) ? WM_LBUTTONDBLCLK
                                                                                  : WM_LBUTTONDOWN;
    if (!PostMessageW(hit, press, MK_LBUTTON, at) || !PostMessageW(hit, WM_LBUTTONUP, 0, at))
      FailWithError("PostMessageW");
  }
}

// A value of the type at an address in another process.
template <typename T>
T ReadFrom(HANDLE process, const char* at) {
  T value{};
  if (!ReadProcessMemory(process, at, &value, sizeof value, nullptr)) FailWithError("ReadProcessMemory");
  return value;
}

// Changes the last letter of kernel32's export `name` in the process, which must be stopped: a
// look-up of the name finds nothing, and the names stay in the order the loader's search needs.
void HideKernel32Export(HANDLE process, DWORD id, const std::string& name) {
  // The module's address must be looked up in the target itself; the reads and the write below all
  // go to that process's memory.
  const char* base = nullptr;
  {
    const win::SnapshotHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, id));
    if (!snapshot) FailWithError("CreateToolhelp32Snapshot");
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32FirstW(snapshot.get(), &entry); more && !base;
         more = Module32NextW(snapshot.get(), &entry)) {
      if (lstrcmpiW(entry.szModule, L"kernel32.dll") == 0) base = reinterpret_cast<const char*>(entry.modBaseAddr);
    }
  }
  if (!base) Fail("kernel32.dll is not loaded in the process");
  const auto dos = ReadFrom<IMAGE_DOS_HEADER>(process, base);
  // IMAGE_NT_HEADERS has the layout of this program's own bitness, so the target must be of the
  // same one.
  const auto nt = ReadFrom<IMAGE_NT_HEADERS>(process, base + dos.e_lfanew);
  // This and the addresses inside the export directory are offsets from the module's base, which
  // is why base is added at each step.
  const DWORD directory = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress;
  const auto exports = ReadFrom<IMAGE_EXPORT_DIRECTORY>(process, base + directory);
  for (DWORD i = 0; i < exports.NumberOfNames; ++i) {
    const char* at = base + ReadFrom<DWORD>(process, base + exports.AddressOfNames + i * sizeof(DWORD));
    // One byte more than the name is read, to see where the export's name ends. A search for
    // "CreateFile" reads 11 bytes, and "CreateFileW" is passed over because its eleventh is "W"
    // and not a null.
    std::string found(name.size() + 1, '\0');
    // A short name close to the end of readable memory can make this longer read fail, which only
    // means that it is not the one sought.
    if (!ReadProcessMemory(process, at, found.data(), found.size(), nullptr)) continue;
    if (found.compare(0, name.size(), name) != 0 || found.back() != '\0') continue;
    const char changed = '_';
    if (!WriteProcessMemory(process, const_cast<char*>(at) + name.size() - 1, &changed, 1, nullptr))
      FailWithError("WriteProcessMemory");
    // Read back from the process, so that a write without effect fails here and not later as a
    // puzzling test result.
    if (ReadFrom<char>(process, at + name.size() - 1) != changed) Fail("kernel32's export table did not change");
    return;
  }
  Fail("kernel32.dll exports no " + name);
}

// Runs the process, started for debugging, to the loader's breakpoint, which comes once the
// program's imports are loaded and before any of its code has run; hides kernel32's export `name`
// there and lets the process go on undebugged.
void StartWithoutExport(HANDLE process, DWORD id, const std::string& name) {
  // Debug events come only to the thread that created the process, so this must run on the thread
  // that called Launch. The timeout holds for each event, not for the whole loop.
  for (bool hidden = false; !hidden;) {
    DEBUG_EVENT event{};
    if (!WaitForDebugEvent(&event, static_cast<DWORD>(kTimeout.count()))) FailWithError("WaitForDebugEvent");
    DWORD status = DBG_CONTINUE;
    // The debugger owns the file handles that come with these two events. Left open, they would
    // keep the program's files in use after the test.
    if (event.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT && event.u.CreateProcessInfo.hFile) {
      CloseHandle(event.u.CreateProcessInfo.hFile);
    } else if (event.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT && event.u.LoadDll.hFile) {
      CloseHandle(event.u.LoadDll.hFile);
    } else if (event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT) {
      if (event.u.Exception.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT) {
        HideKernel32Export(process, id, name);
        hidden = true;
      } else {
        // Any other exception goes to the program's own handlers, as it would without a debugger.
        status = DBG_EXCEPTION_NOT_HANDLED;
      }
    }
    // The process stands still until its event is continued. That holds for the breakpoint too, so
    // the export is already changed when the program goes on.
    if (!ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status)) FailWithError("ContinueDebugEvent");
  }
  // By default a debugged process is killed when the thread debugging it ends; this one has to
  // live on after the detaching below.
  DebugSetProcessKillOnExit(FALSE);
  if (!DebugActiveProcessStop(id)) FailWithError("DebugActiveProcessStop");
}

}  // namespace

// DEBUG_ONLY_THIS_PROCESS leaves the program's children undebugged, so they neither send events
// here nor have the function hidden from them.
Process Process::StartWithoutFunction(const std::wstring& exe, const std::wstring& workingDir,
                                      const Environment& extraEnv, const std::string& kernel32Function) {
  return Launch(exe, workingDir, extraEnv, DETACHED_PROCESS | DEBUG_ONLY_THIS_PROCESS, kernel32Function);
}

Process Process::Start(const std::wstring& exe, const std::wstring& workingDir, const Environment& extraEnv) {
  return Launch(exe, workingDir, extraEnv, 0);
}

Process Process::StartWithoutConsole(const std::wstring& exe, const std::wstring& workingDir) {
  return Launch(exe, workingDir, {}, DETACHED_PROCESS);
}

// The order matters: make the job, create the process suspended, put it into the job, let it run,
// and only then handle its debug events if a function is to be hidden. The Process returned owns
// the job and process handles.
Process Process::Launch(const std::wstring& exe, const std::wstring& workingDir, const Environment& extraEnv,
                        DWORD creationFlags, const std::string& hiddenFunction) {
  win::KernelHandle job(CreateJobObjectW(nullptr, nullptr));
  if (!job) FailWithError("CreateJobObjectW");
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  // Closing the last handle to the job ends all processes in it, so nothing is left running when a
  // test stops early or Launch itself throws after the assignment.
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
    FailWithError("SetInformationJobObject");

  // The quotes keep a path with spaces in one piece as the program's first argument. The string is
  // not const because CreateProcessW may write into the buffer.
  std::wstring commandLine = L"\"" + exe + L"\"";
  std::vector<wchar_t> environment = EnvironmentBlock(extraEnv);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // Suspended until it is in the job, so that nothing it starts escapes the count. Wine now and
  // then fails a start with an internal error before any of the program has run (seen once in a
  // fresh session, never again on the same files): that start is tried once more.
  const auto start = [&] {
    // CREATE_UNICODE_ENVIRONMENT goes with the block of wchar_t; without it the block would be
    // read as ANSI text. An empty working folder means the test's own.
    return CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                          CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | creationFlags, environment.data(),
                          workingDir.empty() ? nullptr : workingDir.c_str(), &startup, &info);
  };
  bool started = start();
  if (!started && GetLastError() == ERROR_INTERNAL_ERROR) {
    Sleep(500);
    started = start();
  }
  if (!started) FailWithError("cannot start " + Utf8(exe) + " in " + Utf8(workingDir));
  win::KernelHandle process(info.hProcess);
  const win::KernelHandle thread(info.hThread);
  if (!AssignProcessToJobObject(job.get(), process.get())) {
    // Outside the job the process would not end with it and would stay suspended for good, so it
    // is terminated by hand. The error is saved first because TerminateProcess may replace it.
    const DWORD error = GetLastError();
    TerminateProcess(process.get(), 1);
    FailWithError("AssignProcessToJobObject", error);
  }
  // This has to come before the wait for debug events: a suspended main thread would never reach
  // the loader's breakpoint.
  ResumeThread(thread.get());
  if (!hiddenFunction.empty()) {
    try {
      StartWithoutExport(process.get(), info.dwProcessId, hiddenFunction);
    } catch (...) {
      TerminateProcess(process.get(), 1);
      throw;
    }
  }
  return Process(std::move(job), std::move(process), info.dwProcessId);
}

// The e2e:: is needed, since inside the class the plain name finds this member and not the free
// function.
std::optional<DWORD> Process::WaitForExit(Duration timeout) const { return e2e::WaitForExit(process_.get(), timeout); }

bool Process::Running() const { return WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }

// Waits for the whole job, so children that outlive the program started are waited for too, unlike
// in WaitForExit.
bool Process::WaitForJob(Duration timeout) const {
  return WaitUntil([this] { return Accounting(job_.get()).ActiveProcesses == 0; }, timeout);
}

// TotalProcesses counts those that have ended as well, and the program itself is one of them: a
// total of 3 means that it started 2.
DWORD Process::ProcessesStarted() const { return Accounting(job_.get()).TotalProcesses - 1; }

// Gives nothing if the process is still running at the end of the timeout, whose count is taken as
// milliseconds. The handle needs the rights to wait and to query.
std::optional<DWORD> WaitForExit(HANDLE process, Duration timeout) {
  if (WaitForSingleObject(process, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) return {};
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  return code;
}

// There is no job here: on a timeout the process itself is terminated and nothing returned, but
// what it started runs on. The command line is copied because CreateProcessW may write into it.
std::optional<DWORD> RunToEnd(const std::wstring& commandLine, Duration timeout) {
  std::wstring line = commandLine;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    FailWithError("cannot run " + Utf8(commandLine));
  const win::KernelHandle process(info.hProcess), thread(info.hThread);
  const std::optional<DWORD> code = WaitForExit(process.get(), timeout);
  if (!code) TerminateProcess(process.get(), 1);
  return code;
}

// Looks for a running setup.dat whose parent is the given process. The handle allows waiting,
// reading the exit code and terminating; it is empty if there is no such process at this moment,
// so a caller may have to ask again.
win::KernelHandle FindUnpacker(DWORD setupId) {
  const win::SnapshotHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ParentProcessID == setupId && _wcsicmp(entry.szExeFile, L"setup.dat") == 0)
      return win::KernelHandle(
          OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, entry.th32ProcessID));
  }
  return {};
}

HWND WaitForUnpackerConsole(Duration timeout) {
  static constexpr wchar_t kClass[] = L"WineConsoleClass", kTitle[] = L"Setup \u2013 rozbalov\u00e1n\u00ed";
  HWND console = nullptr;
  // The condition stores each search's result, so console holds the window as soon as there is one
  // and stays null after a timeout. The search is by class and title alone, across all processes.
  WaitUntil([&] { return (console = FindWindowW(kClass, kTitle)) != nullptr; }, timeout);
  return console;
}

UnpackerWindow WaitForUnpackerWindow(DWORD processId, Duration timeout) {
  UnpackerWindow w;
  w.window = WaitForWindow(processId, L"SetupUnpacker", nullptr, timeout);
  const std::vector<HWND> labels = ChildWindows(w.window, L"Static");
  // The labels share one class and are told apart only by their order among the children, so a
  // change in the order in which the window creates them must be followed here. The fourth is
  // counted but not kept.
  if (labels.size() != 4) Fail("the unpacker's window has not its four labels");
  w.heading = labels[0];
  w.file = labels[1];
  w.amount = labels[2];
  w.bar = OnlyChild(w.window, L"msctls_progress32");
  w.messages = OnlyChild(w.window, L"Edit");
  w.button = OnlyChild(w.window, L"Button");
  return w;
}

// Plays the end of a logon in its two rounds: every top-level window of the process, hidden ones
// included, is first asked and then told the outcome. Returns whether all agreed.
bool EndSession(DWORD processId) {
  std::vector<HWND> windows;
  for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, nullptr, nullptr)) != nullptr;) {
    if (ProcessOf(w) == processId) windows.push_back(w);
  }
  if (windows.empty()) Fail("the process has no window to end the logon with");
  bool agreed = true;
  for (HWND w : windows) {
    DWORD_PTR answer = 0;
    const bool answered =
        SendMessageTimeoutW(w, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, kMessageTimeoutMs, &answer);
    // A window that does not answer in time counts as a refusal. The rest are still asked after
    // one has refused.
    agreed = agreed && answered && answer;
  }
  // The program may end inside the first of these: the windows after it are gone.
  for (HWND w : windows) {
    if (!IsWindow(w)) continue;
    DWORD_PTR ignored = 0;
    // The window learns from wParam whether the session really ends: after a refusal it gets FALSE
    // and the program should carry on. The call's result is not looked at, because the program may
    // end while handling it.
    SendMessageTimeoutW(w, WM_ENDSESSION, agreed, ENDSESSION_LOGOFF, SMTO_NORMAL, kMessageTimeoutMs, &ignored);
  }
  return agreed;
}

// Hidden windows and those of other processes are passed over. A null class or title matches any,
// and each search goes on after the window found last.
HWND FindProcessWindow(DWORD processId, const wchar_t* className, const wchar_t* title) {
  for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, className, title)) != nullptr;) {
    if (ProcessOf(w) == processId && IsWindowVisible(w)) return w;
  }
  return nullptr;
}

HWND WaitForWindow(DWORD processId, const wchar_t* className, const wchar_t* title, Duration timeout) {
  HWND found = nullptr;
  WaitUntil([&] { return (found = FindProcessWindow(processId, className, title)) != nullptr; }, timeout);
  if (!found) Fail("no window of class " + Utf8(className) + " appeared");
  return found;
}

// Finds direct children only, in z-order, which callers rely on to tell controls of one class
// apart.
std::vector<HWND> ChildWindows(HWND parent, const wchar_t* className) {
  std::vector<HWND> children;
  for (HWND w = nullptr; (w = FindWindowExW(parent, w, className, nullptr)) != nullptr;) children.push_back(w);
  return children;
}

HWND OnlyChild(HWND parent, const wchar_t* className) {
  const std::vector<HWND> children = ChildWindows(parent, className);
  if (children.size() != 1) Fail("the window has no single child of class " + Utf8(className));
  return children.front();
}

RECT ScreenRectOf(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = L"";
  GetClassNameW(window, name, 256);
  return name;
}

// Messages are used because GetWindowTextW does not fetch the text of a control in another
// process. The timeout turns a hanging program into an error instead of a hanging test.
std::wstring TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kMessageTimeoutMs, &length))
    FailWithError("WM_GETTEXTLENGTH");
  // One place more for the null that WM_GETTEXT writes. The length reported may be larger than the
  // text, so the string is cut to what was copied: for "Yes" a length of 3, a buffer of 4 and 3
  // copied.
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_NORMAL, kMessageTimeoutMs, &copied))
    FailWithError("WM_GETTEXT");
  text.resize(copied);
  return text;
}

// GetFocus knows only the calling thread's focus, so the window's own thread is asked. The result
// is null if nothing there has the focus.
HWND FocusOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) FailWithError("GetGUIThreadInfo");
  return info.hwndFocus;
}

// The request may take effect only after the call has returned, so the foreground window itself is
// polled and not the call's result.
void Activate(HWND window) {
  if (GetForegroundWindow() == window) return;
  SetForegroundWindow(window);
  if (!WaitUntil([window] { return GetForegroundWindow() == window; }))
    Fail("the window did not come to the foreground");
}

void ClickClient(HWND window, POINT clientPoint, int clicks) {
  POINT point = clientPoint;
  ClientToScreen(window, &point);
  const HWND hit = WindowFromPoint(point);
  // ClickAt sends to whatever lies under the point, so a covering window would get the click
  // unnoticed. Children of the window are fine: they are what a user would hit there.
  if (hit != window && !IsChild(window, hit))
    Fail("the point (" + std::to_string(clientPoint.x) + "," + std::to_string(clientPoint.y) +
         ") of the window is covered by a window of class " + Utf8(ClassOf(hit)));
  ClickAt(point, clicks);
}

void ClickCentre(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  // A client rectangle starts at (0, 0), so half its right and bottom edges is the centre: (100,
  // 15) for one of 200 by 30.
  ClickClient(window, {client.right / 2, client.bottom / 2});
}

void ClickCloseBox(HWND window) {
  // Where the close box is, the window itself says: the middle of the points it hit-tests as HTCLOSE.
  const RECT rect = ScreenRectOf(window);
  // The bounds start out reversed, so the first hit sets all four, and left is still greater than
  // right if there was none.
  long left = rect.right, right = rect.left, top = rect.bottom, bottom = rect.top;
  // Only the top right corner is searched, at most 60 by 40 pixels, because each point costs a
  // message to the other process.
  for (long y = rect.top; y < std::min(rect.bottom, rect.top + 40); ++y) {
    for (long x = rect.right - 1; x >= std::max(rect.left, rect.right - 60); --x) {
      DWORD_PTR hit = 0;
      SendMessageTimeoutW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_NORMAL, kMessageTimeoutMs, &hit);
      if (hit != HTCLOSE) continue;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (left > right) Fail("the window has no close box");
  // Posted like every click (see ClickAt): pressed on the box, released; the window's own
  // handling of its caption does the rest.
  Activate(window);
  // Messages for the non-client area take screen coordinates, so unlike in ClickAt there is
  // nothing to convert.
  const LPARAM at = MAKELPARAM((left + right) / 2, (top + bottom) / 2);
  if (!PostMessageW(window, WM_NCLBUTTONDOWN, HTCLOSE, at) || !PostMessageW(window, WM_LBUTTONUP, 0, 0))
    FailWithError("PostMessageW");
}

// The keys go down in the order given and up in reverse, so a modifier put first is held around
// the rest: {VK_SHIFT, VK_HOME} gives Shift down, Home down, Home up, Shift up.
void PressKeys(std::initializer_list<WORD> keys) {
  std::vector<INPUT> inputs;
  for (WORD key : keys) inputs.push_back(KeyInput(key, 0));
  for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) inputs.push_back(KeyInput(*key, KEYEVENTF_KEYUP));
  SendInputs(inputs);
}

void TypeText(const std::wstring& text) {
  std::vector<INPUT> inputs;
  for (wchar_t c : text) {
    inputs.push_back(UnicodeInput(c, 0));
    inputs.push_back(UnicodeInput(c, KEYEVENTF_KEYUP));
  }
  SendInputs(inputs);
}

// Works on a single-line field: the click gives it the focus, End and Shift+Home select all of it,
// and the typing replaces the selection.
void ReplaceText(HWND edit, const std::wstring& text) {
  ClickCentre(edit);
  PressKeys({VK_END});
  PressKeys({VK_SHIFT, VK_HOME});
  // With no text there is no keystroke to replace the selection, so it is deleted.
  if (text.empty()) {
    PressKeys({VK_DELETE});
  } else {
    TypeText(text);
  }
  // The program handles the keys some time after they were sent. Waiting for the text keeps the
  // next step from running ahead of them.
  if (!WaitUntil([&] { return TextOf(edit) == text; })) Fail("the field did not take the typed text");
}

// Moves the real pointer and accepts the move only if it is still in place at five looks 20 ms
// apart, since something else may move it back. After 20 attempts it gives up.
void MoveMouse(POINT to) {
  const auto there = [&] {
    POINT at{};
    GetCursorPos(&at);
    return at.x == to.x && at.y == to.y;
  };
  for (int attempt = 0; attempt < 20; ++attempt) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    // Absolute moves count 65536 steps across the primary screen, and the added 1 makes up for
    // rounding down. For x = 100 on a screen 1920 wide, 3413 would lead back to 99.99 and so to
    // pixel 99, while 3414 gives 100.02.
    input.mi.dx = MulDiv(to.x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
    input.mi.dy = MulDiv(to.y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
    if (SendInput(1, &input, sizeof input) != 1) throw std::runtime_error("SendInput failed");
    bool stays = true;
    for (int look = 0; look < 5 && stays; ++look) {
      Sleep(20);
      stays = there();
    }
    if (stays) return;
  }
  throw std::runtime_error("the pointer does not stay where it was moved");
}

// The button acts wherever the pointer is, so MoveMouse comes first, and a press needs a second
// call with the matching release flag.
void MouseButton(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  if (SendInput(1, &input, sizeof input) != 1) throw std::runtime_error("SendInput failed");
}

// Takes the first visible window of the system's dialog class in the process, so other dialogs
// match as well. Gives nothing if none appears in time.
std::optional<MessageBoxInfo> WaitForMessageBox(DWORD processId, Duration timeout) {
  HWND box = nullptr;
  if (!WaitUntil([&] { return (box = FindProcessWindow(processId, L"#32770")) != nullptr; }, timeout)) return {};
  MessageBoxInfo info;
  info.window = box;
  info.caption = TextOf(box);
  for (HWND child : ChildWindows(box, L"Static")) {
    // The icon and the message are both Static controls; the style tells the icon apart, and the
    // control ID the text.
    if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      // The box may not have drawn itself yet.
      info.errorIcon = WaitUntil([child] { return ShowsErrorIcon(child); }, 2s * kSlowdown);
    } else if (GetDlgCtrlID(child) == 0xFFFF) {  // the message text's control
      info.text = TextOf(child);
    }
  }
  for (HWND button : ChildWindows(box, L"Button")) info.buttons.push_back(WithoutAccelerator(TextOf(button)));
  return info;
}

void ClickButton(HWND box, const std::wstring& text) {
  for (HWND button : ChildWindows(box, L"Button")) {
    // Captions are compared without "&", the form in which WaitForMessageBox lists them, so a text
    // from that list can be passed on here.
    if (WithoutAccelerator(TextOf(button)) == text) return ClickCentre(button);
  }
  Fail("the box has no button " + Utf8(text));
}

// Copies what the screen shows in the rectangle, with any window that covers it, so the window to
// capture should be in front and drawn.
Capture CaptureScreen(const RECT& rect) {
  Capture capture;
  capture.width = rect.right - rect.left;
  capture.height = rect.bottom - rect.top;
  const win::WindowDC screen(nullptr);
  const win::MemoryDC memory(CreateCompatibleDC(screen));
  const win::GdiObject bitmap(CreateCompatibleBitmap(screen, capture.width, capture.height));
  {
    const win::Selected selected(memory.get(), bitmap.get());
    if (!BitBlt(memory.get(), 0, 0, capture.width, capture.height, screen, rect.left, rect.top, SRCCOPY))
      FailWithError("BitBlt");
  }
  capture.pixels = PixelsOf(memory.get(), bitmap.get(), capture.width, capture.height);
  return capture;
}

Capture CaptureClient(HWND window) {
  RECT rect{};
  GetClientRect(window, &rect);
  // The RECT is passed as its two corner points, and a null target window means screen
  // coordinates.
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
  return CaptureScreen(rect);
}

void WriteBmp(const std::wstring& path, const Capture& c) {
  // Rows of a BMP are padded to a multiple of 4 bytes: a width of 5 takes 15 bytes and gets 16, a
  // width of 4 takes 12 and stays at 12.
  const int stride = (c.width * 3 + 3) & ~3;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + stride * c.height;
  info.biSize = sizeof info;
  info.biWidth = c.width;
  info.biHeight = c.height;  // bottom-up
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
  bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
  // A positive height in the header means that the bottom row comes first, so the capture's
  // top-down rows are written in reverse. Each starts out as zeros, which leaves its padding zero.
  for (int y = c.height - 1; y >= 0; --y) {
    std::string row(stride, '\0');
    for (int x = 0; x < c.width; ++x) {
      const COLORREF p = c.At(x, y);
      row[x * 3] = static_cast<char>(GetBValue(p));
      row[x * 3 + 1] = static_cast<char>(GetGValue(p));
      row[x * 3 + 2] = static_cast<char>(GetRValue(p));
    }
    bytes += row;
  }
  WriteBytes(path, bytes);
}

// Reads blocks of key=value lines between "begin" and "end". Only lines closed by a newline and
// blocks closed by "end" count, so a file that is still being written gives just its finished
// records, and a missing one gives none.
std::vector<Record> ReadRecords(const std::wstring& file) {
  std::vector<Record> records;
  std::optional<Record> current;
  const std::string bytes = BytesOf(file).value_or("");
  size_t start = 0;
  for (size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = bytes.substr(start, end - start);
    if (line == "begin") {
      // A "begin" inside an unfinished record drops that record and starts afresh.
      current = Record{};
      continue;
    }
    if (!current) continue;
    if (line == "end") {
      records.push_back(*current);
      current.reset();
      continue;
    }
    // Split at the first "=", so the value may contain more of them. A line without one is all
    // key, with an empty value.
    const size_t eq = line.find('=');
    const std::string key = line.substr(0, eq);
    const std::wstring value = eq == std::string::npos ? L"" : Unescaped(line.substr(eq + 1));
    if (key == "module") current->module = value;
    if (key == "cmdline") current->commandLine = value;
    // This key may come several times, one line for each argument in order; for the others the
    // last line wins.
    if (key == "argv") current->argv.push_back(value);
    if (key == "cwd") current->workingDir = value;
    if (key == "showflag") current->showFlag = value == L"1";
    if (key == "show") current->show = std::stoi(value);
    if (key == "visible_setup_windows") current->visibleSetupWindows = std::stoi(value);
  }
  return records;
}

void MakeFolder(const std::wstring& path) {
  // Starting at index 3 skips the root, "C:\". For "C:\a\b" the first backslash found is at 4, so
  // "C:\a" is made and then, with no more found, the full path. Folders that exist already are no
  // error.
  for (size_t slash = path.find(L'\\', 3); ; slash = path.find(L'\\', slash + 1)) {
    const std::wstring part = path.substr(0, slash);
    if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      FailWithError("cannot make the folder " + Utf8(part));
    if (slash == std::wstring::npos) break;
  }
}

void CopyFileTo(const std::wstring& from, const std::wstring& to) {
  if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) FailWithError("cannot copy " + Utf8(from) + " to " + Utf8(to));
}

// Replaces a file that is there already, and lets no one else open it until the bytes are written.
void WriteBytes(const std::wstring& path, const std::string& bytes) {
  const win::FileHandle file(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) FailWithError("cannot write " + Utf8(path));
  DWORD written = 0;
  if (!::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
    FailWithError("cannot write " + Utf8(path));
}

std::string ReadBytes(const std::wstring& path) {
  std::optional<std::string> bytes = BytesOf(path);
  if (!bytes) Fail("cannot read " + Utf8(path) + ": there is no such file");
  return std::move(*bytes);
}

// True for a folder as well.
bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

namespace {

// Calls visit with the path relative to the top folder. A folder's contents come before the folder
// itself, so a visitor that deletes finds each folder already emptied.
void VisitBelow(const std::wstring& folder, const std::wstring& relative, const Visitor& visit) {
  WIN32_FIND_DATAW found{};
  const win::FindHandle search(FindFirstFileW((folder + L"\\*").c_str(), &found));
  // A folder that cannot be searched, or does not exist, is passed over without an error.
  if (!search) return;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      VisitBelow(folder + L'\\' + name, relative + name + L'\\', visit);
    visit(relative + name, found);
  } while (FindNextFileW(search.get(), &found));
}

}  // namespace

void ForEachBelow(const std::wstring& folder, const Visitor& visit) { VisitBelow(folder, L"", visit); }

// The folder must not be empty, as its last character is looked at. Both "C:\" and "C:\a" can be
// passed without a doubled or missing backslash.
std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  return folder.back() == L'\\' ? folder + name : folder + L'\\' + name;
}

std::wstring DosPath(const char* unixPath) {
  // Wine names its own way to a Unix path; Z: is the whole Unix tree by default.
  using ToDos = WCHAR*(CDECL*)(const char*);
  // Looked up at run time because only Wine's kernel32 has this export; elsewhere the pointer is
  // null and the Z: path below is used.
  const auto toDos = reinterpret_cast<ToDos>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
  if (toDos) {
    if (WCHAR* dos = toDos(unixPath)) {
      std::wstring path = dos;
      // The string comes from the process heap and is the caller's to free, so it is copied first.
      HeapFree(GetProcessHeap(), 0, dos);
      return path;
    }
  }
  // "/tmp/a" becomes "Z:\tmp\a".
  std::wstring path = L"Z:" + Widen(unixPath);
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

}  // namespace e2e
