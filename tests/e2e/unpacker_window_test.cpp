// The reference unpacker's own window under Wine, started as setup.exe starts it: Storno and the end
// of the logon leave the target as it was, the window shows the result until the user closes it, and
// a screen reader reads the names of its controls.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <oleacc.h>

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "colour_scheme.h"
#include "display_resolution.h"
#include "unpacker_tests.h"

namespace {

using namespace e2e;
using namespace e2e::unpacker_tests;

// The unpacker started as setup.exe and the desktop start it: no console, no standard handles
// (none inherited), shown without the activation, by a program that has no console either (else
// the unpacker reports to that one, as from cmd.exe). So it has nowhere to report but its window.
class InItsWindow {
 public:
  explicit InItsWindow(const std::wstring& commandLine) {
    FreeConsole();  // the test's output goes on: it is a file or pipe
    std::wstring line = commandLine;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNA;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &startup,
                        &info)) {
      throw std::runtime_error("cannot start the unpacker");
    }
    const win::KernelHandle thread(info.hThread);
    process_ = win::KernelHandle(info.hProcess);
    window_ = WaitForUnpackerWindow(info.dwProcessId);
  }
  ~InItsWindow() {
    if (WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) TerminateProcess(process_.get(), 9);
  }
  InItsWindow(const InItsWindow&) = delete;
  InItsWindow& operator=(const InItsWindow&) = delete;

  const UnpackerWindow& w() const { return window_; }
  HANDLE process() const { return process_.get(); }
  DWORD Id() const { return GetProcessId(process_.get()); }
  // Waits for the run's end, which the window shows in place of the amounts; the result's text.
  std::wstring Result() const {
    std::wstring result;
    WaitUntil([&] {
      result = TextOf(w().button) == L"&Zavřít" ? TextOf(w().amount) : L"";
      return !result.empty();
    }, 60s * kSlowdown);
    return result;
  }
  // Enter closes the window at the end; the exit code, or 0xFFFF when it did not end.
  DWORD CloseWithEnter() const {
    Activate(w().window);
    PressKeys({VK_RETURN});
    return WaitForExit(process_.get()).value_or(0xFFFF);
  }

 private:
  win::KernelHandle process_;
  UnpackerWindow window_;
};

// Started by setup.exe, the unpacker shows its window (never a console) in front with the
// keyboard; the bar moves. Storno asks once in Czech; "Ne" goes on, "Ano" stops the run: the target
// exactly as it was, the working folder gone, and the window says so, as a stop and not an error,
// and stays until it is closed. Closing the window asks the same. The archive comes through a
// pipe, half of it at first, so that the run is held mid-way for as long as the questions take on
// any machine (an emulated one writes a hole of any size the disk allows before the user answers);
// a few more bytes after "Ano" let it read on and notice the stop. Its size is unknown to the run:
// the bar moves as a marquee.
TEST_F(Unpacker, StornoInItsWindowLeavesTheTargetAsItWas) {
  ASSERT_NO_FATAL_FAILURE(WriteLargeArchive(kRoot + L"\\large.dat", uint64_t{64} << 20));
  const std::string bytes = ReadBytes(kRoot + L"\\large.dat");
  const std::wstring target = kRoot + L"\\Target";
  const struct {
    const char* what;
    std::map<std::wstring, std::string> before;  // in the target, and as it stays
    std::initializer_list<WORD> keys;            // that ask for the stop
  } cases[] = {
      {"Alt+S", {}, {VK_MENU, 'S'}},
      {"Esc over an older installation", {{L"a.txt", "old"}}, {VK_ESCAPE}},
      {"Alt+F4", {}, {VK_MENU, VK_F4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveTree(target);
    if (!c.before.empty()) MakeFolder(target);
    for (const auto& [name, bytes] : c.before) WriteBytes(target + L"\\" + name, bytes);
    const std::wstring archive = L"\\\\.\\pipe\\e2e-unpacker-storno-" + std::to_wstring(&c - cases);
    win::FileHandle pipe(CreateNamedPipeW(archive.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                          1 << 16, 1 << 16, 0, nullptr));
    ASSERT_TRUE(pipe);
    const auto send = [&pipe](const std::string& part) {
      DWORD written = 0;
      return WriteFile(pipe.get(), part.data(), static_cast<DWORD>(part.size()), &written, nullptr) &&
             written == part.size();
    };
    InItsWindow run(Command(archive, target));
    ASSERT_TRUE(ConnectNamedPipe(pipe.get(), nullptr) || GetLastError() == ERROR_PIPE_CONNECTED);
    ASSERT_TRUE(send(bytes.substr(0, bytes.size() / 2)));
    const UnpackerWindow& w = run.w();
    EXPECT_FALSE(FindWindowW(L"WineConsoleClass", nullptr)) << "a console window shows";
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == w.window; })) << "the window is not in front";
    EXPECT_EQ(FocusOf(w.window), w.button);
    EXPECT_EQ(TextOf(w.heading), L"Rozbaluji " + archive + L" do " + target + L"\\");
    ASSERT_TRUE(WaitUntil([&] { return SizeOf(target + L"\\~rozbalovani.tmp\\data\\z.bin") > (1 << 20); }, 60s * kSlowdown))
        << "the large file was not being written";
    EXPECT_TRUE(WaitUntil([&] { return (GetWindowLongPtrW(w.bar, GWL_STYLE) & PBS_MARQUEE) != 0; }))
        << "the bar does not move";

    // "Ne" goes on.
    Activate(w.window);
    PressKeys(c.keys);
    std::optional<MessageBoxInfo> box = WaitForMessageBox(run.Id());
    ASSERT_TRUE(box) << "no question";
    EXPECT_EQ(box->buttons, (std::vector<std::wstring>{L"Ano", L"Ne"}));
    ClickButton(box->window, L"Ne");
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box->window); }));
    EXPECT_EQ(TextOf(w.button), L"&Storno") << "the run did not go on";
    EXPECT_TRUE(IsWindowEnabled(w.button)) << "the run did not go on";

    // "Ano" stops.
    Activate(w.window);
    PressKeys(c.keys);
    box = WaitForMessageBox(run.Id());
    ASSERT_TRUE(box) << "no question";
    ClickButton(box->window, L"Ano");
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowEnabled(w.button); })) << "Storno is still offered";
    ASSERT_TRUE(send(bytes.substr(bytes.size() / 2, 512)));
    EXPECT_EQ(run.Result(), L"Rozbalování bylo přerušeno.");
    const std::wstring lines = TextOf(w.messages);
    EXPECT_NE(lines.find(L"Rozbalování bylo přerušeno. Cílová složka zůstala taková, jaká byla před ním.\r\n"),
              std::wstring::npos)
        << Utf8(lines);
    EXPECT_EQ(lines.find(L"Chyba"), std::wstring::npos) << Utf8(lines);
    EXPECT_EQ(Below(target), c.before) << Listed(Below(target));
    EXPECT_EQ(FileExists(target), !c.before.empty()) << "the target folder goes only when the run made it";
    EXPECT_EQ(WaitForSingleObject(run.process(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the window did not stay";
    EXPECT_EQ(run.CloseWithEnter(), 3u);
  }
}

// Once the files move into place nothing can undo the run: Storno, Esc, Alt+F4 offer no stop, the
// window says that the last step is finishing, and the run ends with the whole product in place.
// A thousand small files over an older installation, the first of them held for a moment by
// another program, keep the files moving for seconds.
TEST_F(Unpacker, OnceTheFilesMoveIntoPlaceNoStopIsOffered) {
  const std::wstring target = kRoot + L"\\Target";
  std::vector<TarEntry> entries;
  std::map<std::wstring, std::string> installed;
  MakeFolder(target);
  for (int folder = 0; folder < 20; ++folder) {
    const std::string name = "f" + std::to_string(folder);
    entries.push_back({name + "/", '5', ""});
    installed[Widen(name)] = "/";
    MakeFolder(target + L"\\" + Widen(name));
    for (int file = 0; file < 50; ++file) {
      const std::string path = name + "/s" + std::to_string(file) + ".txt";
      entries.push_back({path, '0', "new " + path});
      installed[Widen(name + "\\s" + std::to_string(file) + ".txt")] = "new " + path;
      WriteBytes(target + L"\\" + Widen(name + "\\s" + std::to_string(file) + ".txt"), "old");
    }
  }
  // The first file to be replaced is held by another program as the moving begins, and let go a
  // moment later, well within the run's patience: on a fast machine the moving would otherwise be
  // over before the keys are tried.
  std::atomic<HANDLE> held{CreateFileW((target + L"\\f0\\s0.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                       0, nullptr)};
  ASSERT_NE(held.load(), INVALID_HANDLE_VALUE);
  InItsWindow run(Command(Archive(entries), target));
  const UnpackerWindow& w = run.w();
  const bool moving = WaitUntil(
      [&] { return TextOf(w.messages).find(L"Dokončuje se poslední krok") != std::wstring::npos; }, 60s * kSlowdown);
  std::thread release([&held] {
    std::this_thread::sleep_for(1500ms);
    CloseHandle(held.exchange(INVALID_HANDLE_VALUE));
  });
  struct Joined {
    std::thread& thread;
    ~Joined() { thread.join(); }
  } joined{release};
  ASSERT_TRUE(moving) << Utf8(TextOf(w.messages));
  EXPECT_FALSE(IsWindowEnabled(w.button)) << "Storno is still offered";
  const struct {
    const char* what;
    std::initializer_list<WORD> keys;
  } asks[] = {{"Esc", {VK_ESCAPE}}, {"Alt+S", {VK_MENU, 'S'}}, {"Alt+F4", {VK_MENU, VK_F4}}};
  for (const auto& ask : asks) {
    SCOPED_TRACE(ask.what);
    Activate(w.window);
    PressKeys(ask.keys);
    EXPECT_FALSE(WaitForMessageBox(run.Id(), 500ms)) << "a stop is offered";
  }
  ASSERT_EQ(TextOf(w.button), L"&Storno") << "the files were in place before the stops were asked for";
  EXPECT_EQ(run.Result(), L"Hotovo.");
  EXPECT_TRUE(Below(target) == installed) << "not the whole product in place";
  EXPECT_EQ(run.CloseWithEnter(), 0u);
}

// The end of the logon stops the run as Storno does, without asking: the window's thread waits for
// the run to tidy up before it lets the system end the process.
TEST_F(Unpacker, TheEndOfTheLogonLeavesTheTargetAsItWas) {
  const std::wstring archive = kRoot + L"\\holes.dat";
  ASSERT_NO_FATAL_FAILURE(WriteHolesArchive(archive));
  const std::wstring target = kRoot + L"\\Target";
  InItsWindow run(Command(archive, target));
  ASSERT_TRUE(WaitUntil([&] { return SizeOf(target + L"\\~rozbalovani.tmp\\data\\z.bin") > (1 << 20); }, 60s * kSlowdown))
      << "the large file was not being written";
  EXPECT_TRUE(EndSession(run.Id()));
  EXPECT_FALSE(FileExists(target)) << Listed(Below(target));
}

// A run to its end: "Hotovo." with the summary among the run's lines, which the user can scroll and
// copy; Enter closes the window and the exit code is the run's. A damaged archive and a refused name
// show the texts the console shows. Names in other scripts are drawn in a face that has their
// letters. The window at the end is kept as build/<tree>/artifacts/unpacker-window-*.bmp, at 96
// and 192 DPI and in a high-contrast scheme.
TEST_F(Unpacker, ItsWindowShowsTheResultUntilTheUserClosesIt) {
  const std::wstring sound = Archive({{"Ελληνικά/日本語.txt", '0', "abc"}, {"b.txt", '0', "def"}}, L"data.dat");
  const std::wstring refused = Archive({{"CON.txt", '0', "x"}, {"b.txt", '0', "def"}}, L"refused.dat");
  std::string damaged = Gzip(Tar({{"a.txt", '0', "abc"}}));
  damaged.resize(damaged.size() - 4);
  WriteBytes(kRoot + L"\\damaged.dat", damaged);
  std::string artifacts = UNPACKER_EXE;
  artifacts.erase(artifacts.rfind("/src/"));
  const std::wstring shots = DosPath((artifacts + "/artifacts").c_str());
  MakeFolder(shots);

  const struct {
    const char* what;
    std::wstring archive;
    DWORD exitCode;
    std::wstring result;
    std::wstring line;  // among the run's lines
    const wchar_t* shot;
    DWORD dpi;
    bool highContrast;
  } cases[] = {
      {"sound", sound, 0, L"Hotovo.", L"Rozbaleno souborů: 2 (6 B) do ", L"unpacker-window-96dpi.bmp", 96, false},
      {"sound at 192 DPI", sound, 0, L"Hotovo.", L"Rozbaleno souborů: 2", L"unpacker-window-192dpi.bmp", 192, false},
      {"sound in high contrast", sound, 0, L"Hotovo.", L"Rozbaleno souborů: 2", L"unpacker-window-high-contrast.bmp",
       96, true},
      {"a refused name", refused, 1, L"Některé soubory nebyly rozbaleny.", L"Odmítnuto: CON.txt (", nullptr, 96, false},
      {"damaged", kRoot + L"\\damaged.dat", 3, L"Rozbalení se nepodařilo.",
       L"Instalační médium je poškozené nebo neúplné: opatřete si jeho novou kopii.", nullptr, 96, false},
  };
  int width96 = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring target = kRoot + L"\\Hry \u0436\u6F22";
    RemoveTree(target);
    const DisplayResolution resolution(c.dpi);
    std::optional<ColourScheme> scheme;
    if (c.highContrast) scheme.emplace(HighContrastBlack());
    InItsWindow run(Command(c.archive, target));
    const UnpackerWindow& w = run.w();
    EXPECT_EQ(run.Result(), c.result);
    const std::wstring lines = TextOf(w.messages);
    EXPECT_NE(lines.find(c.line), std::wstring::npos) << Utf8(lines);
    EXPECT_EQ(TextOf(w.heading), L"Rozbaluji " + c.archive + L" do " + target + L"\\");
    const std::wstring title = TextOf(w.window), where = L" do " + target + L"\\";
    EXPECT_TRUE(title.rfind(L"Instalace programu ", 0) == 0 && title.size() > where.size() &&
                title.compare(title.size() - where.size(), where.size(), where) == 0)
        << Utf8(title);
    if (c.exitCode == 0) {
      EXPECT_EQ(ReadBytes(target + L"\\Ελληνικά\\日本語.txt"), "abc");
      EXPECT_EQ(SendMessageW(w.bar, PBM_GETPOS, 0, 0), 1000);
    }
    RECT client{};
    GetClientRect(w.window, &client);
    if (c.dpi == 96 && !c.highContrast) width96 = client.right;
    if (c.dpi == 192) {
      EXPECT_GE(client.right, width96 * 3 / 2) << "the window does not follow the display";
    }
    if (c.highContrast) {
      EXPECT_EQ(CaptureClient(w.window).At(2, 2), RGB(0, 0, 0)) << "the scheme's background";
    }
    if (c.shot) {
      Sleep(300);  // drawn
      WriteBmp(shots + L"\\" + c.shot, CaptureScreen(ScreenRectOf(w.window)));
    }
    EXPECT_EQ(run.CloseWithEnter(), c.exitCode);
  }
}

// Started without arguments, the window shows the usage line by line, as the edit box breaks lines
// (CR LF), and its title names the product; the exit code is that of wrong use.
TEST_F(Unpacker, WithoutArgumentsItsWindowShowsTheUsageLineByLine) {
  InItsWindow run(L"\"" + DosPath(UNPACKER_EXE) + L"\"");
  const UnpackerWindow& w = run.w();
  run.Result();
  const std::wstring lines = TextOf(w.messages);
  EXPECT_EQ(lines.rfind(L"Použití: setup.dat x -y <archiv> <cílová složka>\r\n\r\n", 0), 0u) << Utf8(lines);
  size_t breaks = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != L'\n') continue;
    ++breaks;
    EXPECT_TRUE(i > 0 && lines[i - 1] == L'\r') << "a bare line feed at " << i;
  }
  EXPECT_GE(breaks, 10u);
  EXPECT_NE(lines.find(L"\r\n3 archiv nelze přečíst"), std::wstring::npos) << Utf8(lines);
  const std::wstring title = TextOf(w.window);
  EXPECT_EQ(title.rfind(L"Instalace programu ", 0), 0u) << Utf8(title);
  EXPECT_EQ(title.find(L"Setup"), std::wstring::npos) << Utf8(title);
  EXPECT_EQ(run.CloseWithEnter(), 2u);
}

// What an accessibility client (MSAA) reads of a control: its name and its keyboard shortcut.
std::pair<std::wstring, std::wstring> AccessibleNameAndShortcut(HWND control) {
  IAccessible* object = nullptr;
  // Asked for by its GUID written here: with MinGW's IID_IAccessible, Wine answered E_NOINTERFACE.
  static const GUID kIAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
  const HRESULT made = AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), kIAccessible,
                                                  reinterpret_cast<void**>(&object));
  if (FAILED(made)) return {L"(no object: " + std::to_wstring(static_cast<unsigned long>(made)) + L")", L""};
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  const auto read = [&](HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*)) {
    BSTR text = nullptr;
    std::wstring result;
    if ((object->*get)(self, &text) == S_OK && text) result = text;
    SysFreeString(text);
    return result;
  };
  std::pair<std::wstring, std::wstring> found{read(&IAccessible::get_accName),
                                              read(&IAccessible::get_accKeyboardShortcut)};
  object->Release();
  return found;
}

// The controls' names as a screen reader reads them: the button by its text and key, the run's
// lines by their label and its key (as the label writes it), the bar by its name.
TEST_F(Unpacker, AScreenReaderReadsTheNamesOfItsWindowsControls) {
  CoInitialize(nullptr);
  const std::wstring archive = kRoot + L"\\holes.dat";
  ASSERT_NO_FATAL_FAILURE(WriteHolesArchive(archive));
  {
    InItsWindow run(Command(archive, kRoot + L"\\Target"));
    using Read = std::pair<std::wstring, std::wstring>;
    EXPECT_EQ(AccessibleNameAndShortcut(run.w().button), (Read{L"Storno", L"Alt+S"}));
    EXPECT_EQ(AccessibleNameAndShortcut(run.w().bar).first, L"Průběh");
    EXPECT_EQ(AccessibleNameAndShortcut(run.w().messages), (Read{L"Zprávy:", L"Alt+p"}));
  }
  CoUninitialize();
}

}  // namespace
