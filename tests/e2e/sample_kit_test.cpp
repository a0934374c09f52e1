// The whole road with the real kit: the sample kit (setup.exe, the reference unpacker as setup.dat,
// the sample product as data.dat) installed through the setup window as a user installs it.
#include "driver.h"

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

namespace {

using namespace e2e;

// Everything the test makes lies below this folder, which it removes before and after.
const std::wstring kRoot = L"C:\\e2e sample";

// The kit's console window, titled by the unpacker when the console is its own.
constexpr wchar_t kConsoleClass[] = L"WineConsoleClass";
constexpr wchar_t kConsoleTitle[] = L"Setup \u2013 rozbalov\u00e1n\u00ed";

std::string Utf8(const std::wstring& text) {
  std::string out(text.size() * 3, '\0');
  out.resize(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(),
                                 static_cast<int>(out.size()), nullptr, nullptr));
  return out;
}

std::string ReadFileBytes(const std::wstring& path) {
  HANDLE raw = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (raw == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot read " + Utf8(path));
  const Handle file(raw);
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  return bytes;
}

// Every file below the folder, by its path relative to it, with its bytes unless only names are asked for.
std::map<std::wstring, std::string> FilesBelow(const std::wstring& folder, bool bytes = true,
                                               const std::wstring& relative = L"") {
  std::map<std::wstring, std::string> files;
  WIN32_FIND_DATAW found{};
  HANDLE raw = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (raw == INVALID_HANDLE_VALUE) return files;
  const std::unique_ptr<void, decltype(&FindClose)> search(raw, &FindClose);
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = folder + L'\\' + name, rel = relative + name;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      files.merge(FilesBelow(path, bytes, rel + L'\\'));
    } else {
      files[rel] = bytes ? ReadFileBytes(path) : std::string();
    }
  } while (FindNextFileW(search.get(), &found));
  return files;
}

std::string Names(const std::map<std::wstring, std::string>& files) {
  std::string names;
  for (const auto& [name, bytes] : files) names += Utf8(name) + " (" + std::to_string(bytes.size()) + ") ";
  return names;
}

// The unpacker that setup.exe started: a process named setup.dat whose parent is setup.exe.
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

// setup.exe started as the desktop starts it: with no console. Wine would otherwise attach it to the
// test's own console, and the unpacker would share that one instead of getting its own window.
// The job ends whatever is left when the test ends.
struct Started {
  Handle job, process;
  DWORD id = 0;
};

Started StartWithoutConsole(const std::wstring& exe, const std::wstring& workingDir) {
  Started started;
  started.job.reset(CreateJobObjectW(nullptr, nullptr));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(started.job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
  std::wstring commandLine = L"\"" + exe + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED | DETACHED_PROCESS,
                      nullptr, workingDir.c_str(), &startup, &info)) {
    throw std::runtime_error("cannot start " + Utf8(exe) + ": " + Utf8(SystemMessage(GetLastError())));
  }
  started.process.reset(info.hProcess);
  started.id = info.dwProcessId;
  AssignProcessToJobObject(started.job.get(), info.hProcess);
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);
  return started;
}

DWORD WaitForExitCode(HANDLE process) {
  if (WaitForSingleObject(process, static_cast<DWORD>(kTimeout.count())) != WAIT_OBJECT_0) {
    throw std::runtime_error("the process did not end");
  }
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  return code;
}

// Runs a command line to its end (the unpacker then shares the test's console and does not wait).
DWORD RunToExit(const std::wstring& commandLine) {
  std::wstring line = commandLine;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    throw std::runtime_error("cannot run " + Utf8(commandLine));
  }
  const Handle process(info.hProcess), thread(info.hThread);
  if (WaitForSingleObject(process.get(), static_cast<DWORD>(kTimeout.count())) != WAIT_OBJECT_0) {
    TerminateProcess(process.get(), 1);
    throw std::runtime_error("did not end: " + Utf8(commandLine));
  }
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  return code;
}

class SampleKit : public testing::Test {
 protected:
  void SetUp() override { RemoveTree(kRoot); }
  void TearDown() override { RemoveTree(kRoot); }
};

TEST_F(SampleKit, InstallsTheSampleProductByteForByteIntoAFreshFolderWithABlank) {
  // The kit in a folder with a blank too, so both ends of the command line need their quotes.
  const std::wstring built = DosPath(SAMPLE_KIT), kit = kRoot + L"\\Kit 1";
  // Neither it nor its parent exists, and its name holds letters of no ANSI code page.
  const std::wstring target = kRoot + L"\\Hry \u0436\u6F22\\Melovar 1.3";
  MakeFolder(kit);
  for (const wchar_t* name : {L"setup.exe", L"setup.dat", L"data.dat"}) {
    CopyFileTo(built + L'\\' + name, kit + L'\\' + name);
  }

  const Started setup = StartWithoutConsole(kit + L"\\setup.exe", kit);
  const HWND form = WaitForWindow(setup.id, L"TForm1", L"Setup");
  const std::vector<HWND> edits = ChildWindows(form, L"Edit");
  ASSERT_EQ(edits.size(), 1u);
  Activate(form);
  ClickCentre(edits.front());
  PressKeys({VK_END});
  PressKeys({VK_SHIFT, VK_HOME});
  TypeText(target);
  ASSERT_TRUE(WaitUntil([&] { return TextOf(edits.front()) == target; }));
  PressKeys({VK_MENU, 'R'});
  ASSERT_EQ(WaitForExitCode(setup.process.get()), 0u);

  // The unpacker runs in a console of its own; once it has written the product, it keeps the
  // console open for the user to read its last message.
  const Handle unpacker = FindUnpacker(setup.id);
  ASSERT_TRUE(unpacker) << "setup.exe started no setup.dat";
  const std::map<std::wstring, std::string> product = FilesBelow(DosPath(SAMPLE_PRODUCT));
  ASSERT_GE(product.size(), 3u);
  const std::map<std::wstring, std::string> productNames = FilesBelow(DosPath(SAMPLE_PRODUCT), false);
  // Files are written under temporary names and renamed at the end: the names tell when it is done.
  ASSERT_TRUE(WaitUntil([&] { return FilesBelow(target, false) == productNames; }))
      << "the product did not land in " << Utf8(target) << ": " << Names(FilesBelow(target, false));
  HWND console = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (console = FindWindowW(kConsoleClass, kConsoleTitle)) != nullptr; }))
      << "no console window";
  Sleep(300);
  EXPECT_EQ(WaitForSingleObject(unpacker.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the unpacker's console closed before the user could read it";

  // The user brings the console forward and presses a key.
  Activate(console);
  PressKeys({VK_RETURN});
  EXPECT_EQ(WaitForExitCode(unpacker.get()), 0u) << "the unpacker's exit code";

  const std::map<std::wstring, std::string> installed = FilesBelow(target);
  EXPECT_TRUE(installed == product) << "installed: " << Names(installed) << "\nproduct:   " << Names(product);
}

// The unpacker on a real file system: a damaged archive changes nothing in the target, leaves no
// temporary file and takes away the folder it made; the sound one then overwrites without asking.
TEST_F(SampleKit, DamagedArchiveChangesNothingInTheTarget) {
  const std::wstring built = DosPath(SAMPLE_KIT), kit = kRoot + L"\\Kit 2";
  MakeFolder(kit);
  CopyFileTo(built + L"\\setup.dat", kit + L"\\setup.dat");
  std::string archive = ReadFileBytes(built + L"\\data.dat");
  WriteBytes(kit + L"\\good.dat", archive);
  archive[archive.size() - 8] ^= 0x5A;  // the gzip trailer's CRC: every byte inflates, the check fails
  WriteBytes(kit + L"\\crc.dat", archive);
  WriteBytes(kit + L"\\cut.dat", archive.substr(0, archive.size() / 2));

  const std::wstring existing = kRoot + L"\\Existing", fresh = kRoot + L"\\Fresh \u0436";
  MakeFolder(existing);
  WriteBytes(existing + L"\\README.txt", "an older README\r\n");
  const auto unpack = [&](const wchar_t* archiveName, const std::wstring& target) {
    return RunToExit(L"\"" + kit + L"\\setup.dat\" x -y \"" + kit + L"\\" + archiveName + L"\" \"" + target + L"\"\\");
  };
  for (const wchar_t* damaged : {L"crc.dat", L"cut.dat"}) {
    SCOPED_TRACE(Utf8(damaged));
    EXPECT_EQ(unpack(damaged, existing), 3u);
    const std::map<std::wstring, std::string> left = FilesBelow(existing);
    EXPECT_EQ(left.size(), 1u) << Names(left);
    EXPECT_EQ(ReadFileBytes(existing + L"\\README.txt"), "an older README\r\n");
    EXPECT_EQ(unpack(damaged, fresh), 3u);
    EXPECT_FALSE(FileExists(fresh)) << "the folder the run made stays";
  }

  EXPECT_EQ(unpack(L"good.dat", existing), 0u);
  const std::map<std::wstring, std::string> installed = FilesBelow(existing);
  const std::map<std::wstring, std::string> product = FilesBelow(DosPath(SAMPLE_PRODUCT));
  EXPECT_TRUE(installed == product) << "installed: " << Names(installed) << "\nproduct:   " << Names(product);
}

}  // namespace
