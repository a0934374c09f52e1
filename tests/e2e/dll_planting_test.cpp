// setup.exe on a medium anyone may have written to, run with administrator rights: DLLs named as
// those the program loads, put beside it and into its working directory, are never loaded, through
// a whole installation. Wine takes its own DLL for a system name unless told to prefer one found
// on the search path; told so (WINEDLLOVERRIDES "name=n,b"), it searches the program's folder as
// Windows does for a DLL that is not one of its KnownDLLs.
#include "setup_window.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using namespace e2e;

const std::wstring kRoot = L"C:\\e2e-planting";
const std::wstring kMedium = kRoot + L"\\medium";  // setup.exe, with DLLs beside it
const std::wstring kKit = kRoot + L"\\kit";        // its working directory: the kit, with DLLs too

// The DLLs setup.exe loads in an installation (measured with WINEDEBUG=+loaddll, a network drive
// present) that Windows looks for beside a program before System32: none is a KnownDLL.
const std::vector<std::wstring> kPlanted = {L"comctl32", L"mpr", L"oleacc", L"uxtheme"};

// The others it loads: KnownDLLs, DLLs every process has, and Wine's own. Two of them Wine loads by
// ways Windows does not have, so they get no marker: version, which Wine's user32 imports (resolved
// at process start, before any code of the program; Windows' user32 imports no such DLL, and a
// KnownDLL's imports are KnownDLLs), and msimg32, which Wine's uxtheme loads when first used by a
// path that ignores the program's restriction of the search (measured: a marker beside the program
// is loaded although the program restricts the search to System32 first thing).
const std::vector<std::wstring> kSystem32Only = {
    L"advapi32", L"combase", L"gdi32", L"imm32",  L"kernel32", L"kernelbase", L"msvcrt",  L"ntdll", L"ole32",
    L"oleaut32", L"rpcrt4",  L"sechost", L"ucrtbase", L"user32", L"win32u", L"winex11", L"zlib1", L"version",
    L"msimg32"};

std::wstring Lower(std::wstring text) {
  CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// The DLLs loaded in the process now, by their full paths.
std::vector<std::wstring> LoadedModules(DWORD processId) {
  const win::SnapshotHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId));
  if (!snapshot) throw std::runtime_error("cannot list the process's modules");
  std::vector<std::wstring> modules;
  MODULEENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Module32FirstW(snapshot.get(), &entry); more; more = Module32NextW(snapshot.get(), &entry))
    modules.push_back(entry.szExePath);
  return modules;
}

class DllPlanting : public testing::Test {
 protected:
  // A marker DLL of each name beside the program and in its working directory; what Wine is told
  // so that it looks for them there as Windows does.
  static std::wstring PlantMarkers(const std::vector<std::wstring>& names) {
    std::wstring overrides;
    for (const std::wstring& name : names) {
      for (const std::wstring& folder : {kMedium, kKit}) CopyFileTo(DosPath(MARKER_DLL), folder + L'\\' + name + L".dll");
      overrides += name + (&name == &names.back() ? L"=n,b" : L",");
    }
    return overrides;
  }

  static void ExpectNoMarkerLoaded(const std::vector<std::wstring>& names) {
    for (const std::wstring& name : names) {
      for (const std::wstring& folder : {kMedium, kKit}) {
        const std::wstring marker = folder + L'\\' + name + L".dll.loaded";
        if (!FileExists(marker)) continue;
        const std::string loader = ReadBytes(marker);  // the loading program's path, in UTF-16
        ADD_FAILURE() << Utf8(folder + L'\\' + name) << ".dll was loaded by "
                      << Utf8(std::wstring(reinterpret_cast<const wchar_t*>(loader.data()), loader.size() / 2));
      }
    }
  }

  void SetUp() override { RemoveTree(kRoot); }
  void TearDown() override { RemoveTree(kRoot); }

  // Every module of the program comes from the Windows folder, and is one the test knows: a new
  // DLL the program comes to load needs its marker too, if Windows would search for it.
  static void ExpectOnlySystemModules(DWORD processId, const std::vector<std::wstring>& planted = kPlanted) {
    for (const std::wstring& path : LoadedModules(processId)) {
      const std::wstring lower = Lower(path), name = lower.substr(lower.find_last_of(L'\\') + 1);
      if (name == L"setup.exe" || name == L"setup.dat") continue;
      EXPECT_EQ(lower.rfind(L"c:\\windows\\", 0), 0u) << Utf8(path);
      const std::wstring stem = name.substr(0, name.find(L'.'));
      EXPECT_TRUE(std::count(planted.begin(), planted.end(), stem) +
                  std::count(kSystem32Only.begin(), kSystem32Only.end(), stem))
          << Utf8(name) << ": a DLL this test does not know; does Windows search for it beside the program?";
    }
  }
};

TEST_F(DllPlanting, NoDllBesideTheProgramOrInTheWorkingDirectoryIsEverLoaded) {
  MakeKit(kKit);
  MakeFolder(kKit + L"\\Hry");
  MakeFolder(kMedium);
  const std::wstring exe = kMedium + L"\\setup.exe";
  CopyFileTo(SetupExe(), exe);
  const std::wstring overrides = L"mscoree,mshtml=;" + PlantMarkers(kPlanted);
  const std::wstring records = kRoot + L"\\record.txt";

  // Start: the window, its controls, the drive box with a network drive among the drives.
  const Process setup = Process::Start(exe, kKit, {{L"SETUP_RECORD_FILE", records}, {L"WINEDLLOVERRIDES", overrides}});
  const SetupWindow w = WaitForSetupWindow(setup);
  ExpectOnlySystemModules(setup.Id());

  // The chooser: a folder opened, the drive box dropped down and closed again.
  PressKeys({VK_DOWN});
  PressKeys({VK_RETURN});
  ASSERT_TRUE(WaitUntil([&] { return TextOf(w.edit) == kKit + L"\\Hry"; })) << "the folder did not open";
  PressKeys({VK_TAB});
  ASSERT_TRUE(WaitUntil([&] { return FocusOf(w.form) == w.drives; }));
  PressKeys({VK_F4});
  ASSERT_TRUE(WaitUntil([&] { return FindProcessWindow(setup.Id(), L"ComboLBox") != nullptr; }));
  PressKeys({VK_ESCAPE});
  ExpectOnlySystemModules(setup.Id());

  // Unpack and the launch.
  PressKeys({VK_MENU, 'R'});
  EXPECT_EQ(Finish(setup), 0u);
  EXPECT_EQ(ReadRecords(records).size(), 1u) << "the unpacker started once";

  ExpectNoMarkerLoaded(kPlanted);
}

// A signed setup.exe checks the unpacker's signature with wintrust.dll, which brings in more
// (measured with WINEDEBUG=+loaddll, a signed kit installed): none of them is taken from beside the
// program or from the working directory either.
TEST_F(DllPlanting, ASignedSetupChecksTheUnpackerWithSystemDllsAlone) {
  const std::vector<std::wstring> planted = {L"wintrust", L"crypt32", L"imagehlp", L"dbghelp", L"bcrypt", L"rsaenh"};
  MakeFolder(kMedium);
  MakeFolder(kKit);
  const std::wstring exe = kMedium + L"\\setup.exe", records = kRoot + L"\\record.txt";
  CopyFileTo(DosPath(SIGNED_FIXTURE) + L"\\setup.exe", exe);
  CopyFileTo(DosPath(SIGNED_FIXTURE) + L"\\recorder-publisher.dat", kKit + L"\\setup.dat");
  WriteBytes(kKit + L"\\data.dat", "an archive\n");
  const std::wstring overrides = L"mscoree,mshtml=;" + PlantMarkers(planted);

  const Process setup = Process::Start(exe, kKit, {{L"SETUP_RECORD_FILE", records}, {L"WINEDLLOVERRIDES", overrides}});
  WaitForSetupWindow(setup);
  PressKeys({VK_MENU, 'R'});
  EXPECT_EQ(Finish(setup), 0u);
  EXPECT_EQ(ReadRecords(records).size(), 1u) << "the unpacker started once";
  ExpectNoMarkerLoaded(planted);
}

// Where Windows lacks SetDefaultDllDirectories, the program restricts the search the other way
// (older_windows_loader.cpp does as its start does): a DLL it loads itself still comes from
// System32, with one of that name beside it and in the working directory. (That the working
// directory leaves the search cannot be seen here: Wine keeps searching it after
// SetDllDirectoryW(L""), where Windows does not.)
TEST_F(DllPlanting, WithoutDefaultDllDirectoriesNoneIsLoadedEither) {
  MakeFolder(kMedium);
  MakeFolder(kKit);
  const std::wstring exe = kMedium + L"\\setup.exe", report = kRoot + L"\\report.txt";
  CopyFileTo(DosPath(OLDER_WINDOWS_LOADER), exe);
  const std::vector<std::wstring> markers = {kMedium + L"\\mpr.dll", kKit + L"\\mpr.dll"};
  for (const std::wstring& marker : markers) CopyFileTo(DosPath(MARKER_DLL), marker);

  const Process loader =
      Process::Start(exe, kKit, {{L"LOADER_REPORT", report}, {L"WINEDLLOVERRIDES", L"mscoree,mshtml=;mpr=n,b"}});
  ASSERT_EQ(loader.WaitForExit(), 0u);

  wchar_t system[MAX_PATH] = L"";
  ASSERT_NE(GetSystemDirectoryW(system, MAX_PATH), 0u);
  EXPECT_EQ(Lower(Widen(ReadBytes(report))), Lower(L"mpr=" + std::wstring(system) + L"\\mpr.dll\n"));
  for (const std::wstring& marker : markers)
    EXPECT_FALSE(FileExists(marker + L".loaded")) << Utf8(marker) << " was loaded";
}

// Where kernel32 lacks SetDefaultDllDirectories (taken out of its exports before the program runs),
// the DLLs Windows loads into a program by name are loaded from System32 before its window is made,
// so that none of their names planted beside it or in the working directory is loaded. Not planted:
// version, which Wine's user32 imports and so loads before any code of the program runs (Windows'
// user32 imports no such DLL); cryptbase is, which Wine does not have at all, so that its load by
// full path is seen not to search further.
const std::vector<std::wstring> kPlantedWithout = {L"comctl32", L"cryptbase", L"dwmapi", L"mpr", L"oleacc", L"uxtheme"};

// Whether the process has dwmapi loaded from System32: only that way does it load under Wine, so the
// start took the way without the function.
bool DwmapiLoaded(DWORD processId) {
  const std::vector<std::wstring> modules = LoadedModules(processId);
  return std::any_of(modules.begin(), modules.end(), [](const std::wstring& path) {
    return Lower(path).find(L"\\system32\\dwmapi.dll") != std::wstring::npos;
  });
}

// setup.exe itself, through an installation.
TEST_F(DllPlanting, WithoutDefaultDllDirectoriesSetupLoadsNoneEither) {
  const std::vector<std::wstring>& planted = kPlantedWithout;
  MakeKit(kKit);
  MakeFolder(kKit + L"\\Hry");
  MakeFolder(kMedium);
  const std::wstring exe = kMedium + L"\\setup.exe", records = kRoot + L"\\record.txt";
  CopyFileTo(SetupExe(), exe);
  std::wstring overrides = L"mscoree,mshtml=;";
  for (const std::wstring& name : planted) {
    for (const std::wstring& folder : {kMedium, kKit}) CopyFileTo(DosPath(MARKER_DLL), folder + L'\\' + name + L".dll");
    overrides += name + (&name == &planted.back() ? L"=n,b" : L",");
  }

  const Process setup = Process::StartWithoutFunction(
      exe, kKit, {{L"SETUP_RECORD_FILE", records}, {L"WINEDLLOVERRIDES", overrides}}, "SetDefaultDllDirectories");
  const SetupWindow w = WaitForSetupWindow(setup);
  ExpectOnlySystemModules(setup.Id(), planted);
  EXPECT_TRUE(DwmapiLoaded(setup.Id())) << "the start did not take the way without the function";

  PressKeys({VK_DOWN});
  PressKeys({VK_RETURN});
  ASSERT_TRUE(WaitUntil([&] { return TextOf(w.edit) == kKit + L"\\Hry"; })) << "the folder did not open";
  ExpectOnlySystemModules(setup.Id(), planted);
  PressKeys({VK_MENU, 'R'});
  EXPECT_EQ(Finish(setup), 0u);
  EXPECT_EQ(ReadRecords(records).size(), 1u) << "the unpacker started once";

  for (const std::wstring& name : planted) {
    for (const std::wstring& folder : {kMedium, kKit}) {
      EXPECT_FALSE(FileExists(folder + L'\\' + name + L".dll.loaded"))
          << Utf8(folder + L'\\' + name) << ".dll was loaded";
    }
  }
}

// The unpacker, in its window as setup.exe starts it (with nowhere to report to; without words it
// shows how it is used).
TEST_F(DllPlanting, WithoutDefaultDllDirectoriesTheUnpackerLoadsNoneEither) {
  MakeFolder(kMedium);
  const std::wstring exe = kMedium + L"\\setup.dat";
  CopyFileTo(DosPath(UNPACKER_EXE), exe);
  std::wstring overrides = L"mscoree,mshtml=;";
  for (const std::wstring& name : kPlantedWithout) {
    CopyFileTo(DosPath(MARKER_DLL), kMedium + L'\\' + name + L".dll");
    overrides += name + (&name == &kPlantedWithout.back() ? L"=n,b" : L",");
  }

  // setup.exe and the desktop have no console; the unpacker reports to its starter's console when
  // there is one (as from cmd.exe), and the test's has one where Wine runs it from a terminal.
  FreeConsole();  // the test's output goes on: it is a file or pipe
  const Process unpacker =
      Process::StartWithoutFunction(exe, kMedium, {{L"WINEDLLOVERRIDES", overrides}}, "SetDefaultDllDirectories");
  try {
    WaitForUnpackerWindow(unpacker.Id());
  } catch (const std::runtime_error& failure) {
    const std::optional<DWORD> code = unpacker.WaitForExit(Duration::zero());
    FAIL() << failure.what() << "; the unpacker "
           << (code ? "ended with exit code " + std::to_string(*code) : std::string("is still running"));
  }
  ExpectOnlySystemModules(unpacker.Id(), kPlantedWithout);
  EXPECT_TRUE(DwmapiLoaded(unpacker.Id())) << "the start did not take the way without the function";
  for (const std::wstring& name : kPlantedWithout)
    EXPECT_FALSE(FileExists(kMedium + L'\\' + name + L".dll.loaded")) << Utf8(name) << ".dll was loaded";
}

}  // namespace
