// The reference unpacker on a real file system under Wine: what lands where, and what a run that is
// ended from outside leaves behind. Archives are crafted as the unit tests craft theirs
// (unpacker_tests.h); the unpacker's own window is unpacker_window_test.cpp's.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "unpacker_tests.h"

#include <win/folder_removal.h>
#include <win/folders.h>

namespace {

using namespace e2e;
using namespace e2e::unpacker_tests;

// A console window running cmd.exe, titled as WaitForUnpackerConsole finds it, that runs the
// command line and stays (/k): the unpacker run from a console reports there, in text mode. Ends
// with the object, console and all.
class ConsoleWindow {
 public:
  explicit ConsoleWindow(const std::wstring& commandLine)
      : shell_(StartInNewConsole(L"cmd.exe /k title Setup \u2013 rozbalov\u00e1n\u00ed& " + commandLine)) {
    window_ = WaitForUnpackerConsole();
  }
  ~ConsoleWindow() {
    // An unpacker a failed test left running would hold the test's output open until its end.
    if (const win::KernelHandle left = FindUnpacker(ShellId())) TerminateProcess(left.get(), 9);
    TerminateProcess(shell_.get(), 0);
    WaitForExit(shell_.get());
    WaitUntil([&] { return !IsWindow(window_); });
  }
  ConsoleWindow(const ConsoleWindow&) = delete;
  ConsoleWindow& operator=(const ConsoleWindow&) = delete;

  HWND window() const { return window_; }
  DWORD ShellId() const { return GetProcessId(shell_.get()); }
  // The unpacker cmd.exe started, once it runs.
  win::KernelHandle Unpacker() const {
    win::KernelHandle unpacker;
    WaitUntil([&] { return (unpacker = FindUnpacker(ShellId())).get() != nullptr; });
    return unpacker;
  }

 private:
  static win::KernelHandle StartInNewConsole(const std::wstring& commandLine) {
    std::wstring line = commandLine;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, nullptr,
                        &startup, &info)) {
      throw std::runtime_error("cannot start cmd.exe");
    }
    const win::KernelHandle thread(info.hThread);
    return win::KernelHandle(info.hProcess);
  }

  win::KernelHandle shell_;
  HWND window_ = nullptr;
};

// A path of the session's fixtures (session.d/unpacker.sh), or empty outside a session.
std::wstring Fixture(const char* name) {
  const char* dir = std::getenv("WITH_WINE_DIR");
  return dir ? DosPath((std::string(dir) + "/" + name).c_str()) : std::wstring();
}

// The run writes into one working folder at the top of the target and under no other name of its
// own: names of temporary files (~unpack1.tmp), and the working folder's name below the top, are
// ordinary files and folders of a product. Each gets its own bytes, in the target and in a folder
// below it, into a fresh target and over an older installation. The working folder itself, by any
// of its names, is refused, and the rest still lands.
TEST_F(Unpacker, EveryEntryGetsItsOwnBytesWhateverItsName) {
  const std::wstring archive = Archive({
      {"~unpack2.tmp", '0', "EVIL"}, {"important.dll", '0', "GOOD"},
      {"sub/~UNPACK1.TMP", '0', "EVIL2"}, {"sub/a.dll", '0', "GOOD2"}, {"sub/~unpack3.tmp", '0', ""},
      {"sub/~rozbalovani.tmp/d.dll", '0', "GOOD5"},
      {"~ROZBALOVANI.TMP/", '5', ""}, {"~rozbalovani.tmp/b.dll", '0', "EVIL3"}, {"_ROZ~5Z2.TMP/e.dll", '0', "EVIL4"},
      {"c.dll", '0', "GOOD4"},
  });
  const std::map<std::wstring, std::string> expected = {
      {L"~unpack2.tmp", "EVIL"}, {L"important.dll", "GOOD"}, {L"sub", "/"},
      {L"sub\\~UNPACK1.TMP", "EVIL2"}, {L"sub\\a.dll", "GOOD2"}, {L"sub\\~unpack3.tmp", ""},
      {L"sub\\~rozbalovani.tmp", "/"}, {L"sub\\~rozbalovani.tmp\\d.dll", "GOOD5"}, {L"c.dll", "GOOD4"}};
  const std::wstring target = kRoot + L"\\Hry";
  for (const bool older : {false, true}) {
    SCOPED_TRACE(older ? "over an older installation" : "into a fresh target");
    EXPECT_EQ(RunToEnd(Command(archive, target)), 1u);
    EXPECT_EQ(Below(target), expected);
  }
}

// A file with holes as Windows' own tar.exe (bsdtar) stores it by default comes out whole under its
// real name: data at its offsets, zeros in the holes, the trailing one too (sparse-fixture.sh).
TEST_F(Unpacker, AFileWithHolesFromWindowsTarComesOutWhole) {
  const std::wstring fixture = DosPath(SPARSE_FIXTURE);
  const std::wstring target = kRoot + L"\\Hry";
  EXPECT_EQ(RunToEnd(Command(fixture + L"\\holes.tgz", target)), 0u);
  const auto found = Below(target);
  ASSERT_EQ(found.size(), 2u) << Listed(found);
  ASSERT_EQ(found.count(L"Data\\holes.bin"), 1u) << Listed(found);
  EXPECT_TRUE(SameBytes(found.at(L"Data\\holes.bin"), ReadBytes(fixture + L"\\in\\Data\\holes.bin")));
}

// The text of another process's console, a line a row with its trailing blanks dropped, and the
// width of its rows. The test leaves its own console for the time it reads.
std::vector<std::wstring> ConsoleRows(DWORD processId, SHORT& width) {
  std::vector<std::wstring> rows;
  FreeConsole();
  if (AttachConsole(processId)) {
    win::FileHandle out(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (out && GetConsoleScreenBufferInfo(out.get(), &info)) {
      width = info.dwSize.X;
      for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        std::wstring row(info.dwSize.X, L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(out.get(), row.data(), info.dwSize.X, COORD{0, y}, &read);
        row.resize(row.find_last_not_of(L' ') + 1);
        rows.push_back(row);
      }
    }
    out.reset();  // the console's buffer, before the console goes
    FreeConsole();
  }
  return rows;
}

// A failed run from a console window: the error, then what to do; a line wider than the window is
// broken at a blank, so no row is filled to its end by a word the window cut. The exit code is
// there for the script that ran it.
TEST_F(Unpacker, AFailedRunSaysWhatToDoInLinesBrokenAtBlanks) {
  const std::wstring archive = kRoot + L"\\nowhere " + std::wstring(40, L'x') + L"\\data.dat";
  const ConsoleWindow console(Command(archive, kRoot + L"\\Hry") + L" & echo exit %errorlevel%");
  ASSERT_TRUE(console.window());
  std::vector<std::wstring> rows;
  SHORT width = 0;
  const std::wstring last = L"exit 3";
  EXPECT_TRUE(WaitUntil([&] {
    rows = ConsoleRows(console.ShellId(), width);
    return std::find(rows.begin(), rows.end(), last) != rows.end();
  }));
  std::wstring text = L"|";
  for (const std::wstring& row : rows) {
    EXPECT_LT(row.size(), static_cast<size_t>(width)) << Utf8(row);
    text += row + L"|";
  }
  // "…\nowhere" fits the first row, the next word does not.
  EXPECT_NE(text.find(L"|Chyba: Archiv nelze otevřít: " + archive.substr(0, archive.rfind(L' ')) + L"|" +
                      archive.substr(archive.rfind(L' ') + 1) + L":"),
            std::wstring::npos)
      << Utf8(text);
  EXPECT_NE(text.find(L"|Instalační médium je poškozené nebo neúplné: opatřete si jeho novou kopii.|"), std::wstring::npos)
      << Utf8(text);
}

// The target as the user typed it, read by Windows' rules; a device in it is refused before
// anything is written.
TEST_F(Unpacker, ReadsTheTargetByWindowsRules) {
  const std::wstring archive = Archive({{"a.txt", '0', "abc"}});
  const struct {
    std::wstring typed;  // below kRoot
    DWORD exitCode;
    std::wstring landed;  // the folder that holds a.txt, below kRoot; empty when refused
  } cases[] = {
      {L"\\Hry ", 0, L"Hry"},
      {L"\\Hry. .\\Melovar.", 0, L"Hry\\Melovar"},
      {L"\\a\\..\\b\\.\\c", 0, L"b\\c"},
      {L"\\CON", 3, L""},
      {L"\\docs\\nul.txt", 3, L""},
      {L"\\docs\\AUX \\x", 3, L""},
      {L"\\COM\u00B9", 3, L""},
      {L"\\clock$", 3, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.typed));
    EXPECT_EQ(RunToEnd(Command(archive, kRoot + c.typed)), c.exitCode);
    std::map<std::wstring, std::string> expected = {{L"data.dat", Gzip(Tar({{"a.txt", '0', "abc"}}))}};
    if (!c.landed.empty()) {
      std::wstring folder;
      for (size_t start = 0; start <= c.landed.size();) {
        const size_t end = std::min(c.landed.find(L'\\', start), c.landed.size());
        folder += (folder.empty() ? L"" : L"\\") + c.landed.substr(start, end - start);
        expected[folder] = "/";
        start = end + 1;
      }
      expected[folder + L"\\a.txt"] = "abc";
    }
    const auto found = Below(kRoot);
    EXPECT_EQ(found, expected);
    for (const auto& [name, bytes] : found) {
      if (name != L"data.dat") RemoveTree(kRoot + L"\\" + name);
    }
  }
  // A device path to a drive names the drive's folder.
  EXPECT_EQ(RunToEnd(Command(archive, L"\\\\.\\" + kRoot + L"\\Device")), 0u);
  EXPECT_EQ(ReadBytes(kRoot + L"\\Device\\a.txt"), "abc");
}

// Ended from outside while writing the large file, however the run ends, nothing of the archive is
// left under a product's name, not even an empty file or folder: the files are written into a
// hidden working folder of the run's own until the archive has checked out. Over an older
// installation, the old file stays as it was. (Wine ends a process whose console is closed without
// telling it, as if killed; Windows sends it the control event first.)
TEST_F(Unpacker, RunEndedFromOutsideLeavesNoIncompleteFile) {
  const std::wstring archive = kRoot + L"\\large.dat";
  WriteLargeArchive(archive, uint64_t{1} << 30);
  using Listing = std::map<std::wstring, std::string>;
  const std::wstring target = kRoot + L"\\Target", place = L"~rozbalovani.tmp";
  // A run of the archive into the target, fresh or holding what is given, caught writing the large
  // file.
  std::optional<ConsoleWindow> shell;
  win::KernelHandle unpacker;
  HWND console = nullptr;
  const auto startAndCatchWriting = [&](const Listing& before, const std::wstring& from) {
    shell.reset();
    RemoveTree(target);
    if (!before.empty()) MakeFolder(target);
    for (const auto& [name, bytes] : before) WriteBytes(target + L"\\" + name, bytes);
    shell.emplace(Command(from, target));
    console = shell->window();
    ASSERT_TRUE(console);
    unpacker = shell->Unpacker();
    ASSERT_TRUE(unpacker) << "cmd.exe started no setup.dat";
    const std::wstring large = target + L"\\" + place + L"\\data\\z.bin";
    ASSERT_TRUE(WaitUntil([&] { return SizeOf(large) > (1 << 20); }, 60s * kSlowdown)) << "the large file was not being written";
  };
  const auto besidesThePlace = [&] {
    Listing found = Below(target);
    for (auto entry = found.begin(); entry != found.end();) {
      entry = entry->first.compare(0, place.size(), place) == 0 ? found.erase(entry) : ++entry;
    }
    return found;
  };

  // Killed outright, or its console closed: the run leaves its working folder alone, and the next
  // run into the same target takes it away first.
  const struct {
    const char* what;
    void (*end)(HANDLE unpacker, HWND console);
    Listing before;  // in the target, and as it stays
  } endedAtOnce[] = {
      {"killed outright", [](HANDLE unpacker, HWND) { TerminateProcess(unpacker, 9); }, {}},
      {"its console closed", [](HANDLE, HWND console) { PostMessageW(console, WM_CLOSE, 0, 0); }, {}},
      {"killed outright over an older installation", [](HANDLE unpacker, HWND) { TerminateProcess(unpacker, 9); },
       {{L"a.txt", "old"}}},
  };
  const std::wstring next = Archive({{"b.txt", '0', "next"}}, L"next.dat");
  for (const auto& c : endedAtOnce) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(startAndCatchWriting(c.before, archive));
    c.end(unpacker.get(), console);
    ASSERT_TRUE(WaitForExit(unpacker.get(), 20s)) << "the unpacker did not end";
    EXPECT_TRUE(WaitUntil([&] { return besidesThePlace() == c.before; })) << Listed(Below(target));
    const Listing found = Below(target);
    EXPECT_EQ(found.count(place + L"\\data\\z.bin"), 1u) << Listed(found);
    EXPECT_TRUE(GetFileAttributesW((target + L"\\" + place).c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(RunToEnd(Command(next, target)), 0u);
    Listing expected = c.before;
    expected[L"b.txt"] = "next";
    EXPECT_EQ(Below(target), expected) << "the next run takes the place away first";
  }

  // Ctrl+C: the run takes its working folder away, and the target folder it made too; also while
  // it writes the zeros of a hole, which reads nothing from the archive (the whole archive is
  // read ahead by then). The hole takes many seconds to write, longer than the console control
  // handler waits for the run.
  const std::wstring holes = kRoot + L"\\holes.dat";
  ASSERT_NO_FATAL_FAILURE(WriteHolesArchive(holes));
  const struct {
    const char* what;
    Listing before;  // in the target, and as it stays
    std::wstring archive;
  } stopped[] = {
      {"Ctrl+C", {}, archive},
      {"Ctrl+C over an older installation", {{L"a.txt", "old"}}, archive},
      {"Ctrl+C while the zeros of a hole are written", {}, holes},
  };
  for (const auto& c : stopped) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(startAndCatchWriting(c.before, c.archive));
    Activate(console);
    PressKeys({VK_CONTROL, 'C'});
    const std::optional<DWORD> code = WaitForExit(unpacker.get(), 20s);
    ASSERT_TRUE(code) << "the unpacker did not end";
    EXPECT_EQ(*code, 3u);
    EXPECT_TRUE(WaitUntil([&] { return Below(target) == c.before; })) << Listed(Below(target));
    EXPECT_EQ(FileExists(target), !c.before.empty()) << "the target folder goes only when the run made it";
  }
}

// A Unix symbolic link at `at` to `to` (Unix paths), as only a Unix program can make one under Wine:
// Wine starts /bin/ln as it would a Windows program.
bool MakeUnixLink(const std::string& to, const std::string& at) {
  std::wstring line = L"Z:\\bin\\ln -s \"" + Widen(to) + L"\" \"" + Widen(at) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(L"Z:\\bin\\ln", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    return false;
  }
  const win::KernelHandle process(info.hProcess), thread(info.hThread);
  WaitForSingleObject(process.get(), 10000);
  return true;
}

// Another program beside the installation changes the working folder while the run writes the
// large file: a file planted in a staged folder, a link to a folder outside planted beside a folder
// the target holds, a staged file removed. Each ends with exit 3, saying what it found; nothing
// of the intruder's reaches the target, and nothing outside is moved. (Wine keeps no access lists,
// so the working folder's guard does not stop the intruder here; the run's check does.)
TEST_F(Unpacker, WhatAnotherProgramPutsInTheWorkingFolderIsNeverPlaced) {
  const std::wstring links = Fixture("unpacker-links");
  if (links.empty() || !FileExists(links + L"\\victim\\secret.txt")) GTEST_SKIP() << "no session fixtures";
  const std::string unixLinks = std::string(std::getenv("WITH_WINE_DIR")) + "/unpacker-links";
  const std::wstring archive = kRoot + L"\\large.dat";
  WriteLargeArchive(archive, uint64_t{256} << 20);
  const struct {
    const char* what;
    const char* target;  // among the fixtures, where the link can be made
    bool (*intrude)(const std::wstring& working, const std::string& unixWorking, const std::string& unixLinks);
  } cases[] = {
      {"a file planted", "target-planted",
       [](const std::wstring& working, const std::string&, const std::string&) {
         WriteBytes(working + L"\\data\\planted.dll", "planted");
         return true;
       }},
      {"a link planted", "target-link",
       [](const std::wstring&, const std::string& unixWorking, const std::string& unixLinks) {
         return MakeUnixLink(unixLinks + "/victim", unixWorking + "/loot");
       }},
      {"a staged file removed", "target-removed",
       [](const std::wstring& working, const std::string&, const std::string&) {
         return DeleteFileW((working + L"\\a.txt").c_str()) != 0;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring target = links + L"\\" + Widen(c.target);
    MakeFolder(target);
    MakeFolder(target + L"\\loot");
    WriteBytes(target + L"\\loot\\own.txt", "own");
    const std::wstring working = target + L"\\~rozbalovani.tmp";
    Started run(Command(archive, target), kRoot + L"\\output.txt");
    ASSERT_TRUE(WaitUntil([&] { return SizeOf(working + L"\\data\\z.bin") > (1 << 20); }, 60s * kSlowdown))
        << "the large file was not being written";
    EXPECT_TRUE(c.intrude(working, unixLinks + "/" + c.target + "/~rozbalovani.tmp", unixLinks));
    const auto [code, output] = run.Finish();
    EXPECT_EQ(code, 3u) << output;
    EXPECT_NE(output.find("změnil jiný program"), std::string::npos) << output;
    std::map<std::wstring, std::string> found = Below(target);
    for (auto entry = found.begin(); entry != found.end();) {
      entry = entry->first.compare(0, 16, L"~rozbalovani.tmp") == 0 ? found.erase(entry) : std::next(entry);
    }
    EXPECT_EQ(found, (std::map<std::wstring, std::string>{{L"loot", "/"}, {L"loot\\own.txt", "own"}}));
    EXPECT_EQ(ReadBytes(links + L"\\victim\\secret.txt"), "secret");
  }
}

// Names Windows holds as one, and names whose kind changes, in the archive or against what the
// target holds. Compared with expected listings written here. GNU tar 1.34 on the same archives
// agrees on the exact repeat, the old empty folder and the old folder with files (its exit 2 for
// that one is our 3); it cannot hold case twins or short names apart from other files on Linux, and
// where a file has to give way to a folder or back without a folder entry of its own it stops with
// "Not a directory" / "File exists" and keeps the earlier kind, where the archive's later entry wins
// here.
TEST_F(Unpacker, NamesWindowsHoldsAsOneAndKindsThatChange) {
  // Wine's short name of a folder depends on its name alone.
  MakeFolder(kRoot + L"\\probe\\Program Files Long");
  wchar_t shortPath[MAX_PATH];
  ASSERT_TRUE(GetShortPathNameW((kRoot + L"\\probe\\Program Files Long").c_str(), shortPath, MAX_PATH));
  const std::string shortName = Utf8(std::wstring(shortPath).substr(std::wstring(shortPath).rfind(L'\\') + 1));
  ASSERT_NE(shortName, "Program Files Long");
  RemoveTree(kRoot + L"\\probe");
  using Listing = std::map<std::wstring, std::string>;
  const struct {
    const char* what;
    std::vector<TarEntry> entries;
    Listing before, after;
    DWORD exitCode;
    std::vector<std::string> said;  // in the output
  } cases[] = {
      {"case twins", {{"tests/morse.SOS", '0', "one"}, {"tests/morse.sos", '0', "two"}}, {},
       {{L"tests", "/"}, {L"tests\\morse.SOS", "one"}}, 1,
       {"Odmítnuto: tests/morse.sos (Windows ji drží jako jednu položku s dřívější „tests/morse.SOS“)",
        "Rozbaleno souborů: 1 "}},
      {"a short name of an earlier folder",
       {{"Program Files Long/a.txt", '0', "a"}, {shortName + "/b.txt", '0', "b"}}, {},
       {{L"Program Files Long", "/"}, {L"Program Files Long\\a.txt", "a"}}, 1,
       {"s dřívější „Program Files Long“", "Rozbaleno souborů: 1 "}},
      {"the working folder's short name", {{"_ROZ~5Z2.TMP/x.txt", '0', "x"}, {"a.txt", '0', "a"}}, {},
       {{L"a.txt", "a"}}, 1, {"pracovní složce rozbalování"}},
      {"an exact repeat: the later wins", {{"a.txt", '0', "one"}, {"a.txt", '0', "two"}}, {}, {{L"a.txt", "two"}}, 0,
       {"Rozbaleno souborů: 1 "}},
      {"a file, then a folder of its name", {{"x", '0', "file"}, {"x/in.txt", '0', "in"}}, {},
       {{L"x", "/"}, {L"x\\in.txt", "in"}}, 0, {"Rozbaleno souborů: 1 "}},
      {"a folder, then a file of its name", {{"x/in.txt", '0', "in"}, {"x", '0', "file"}}, {}, {{L"x", "file"}}, 0,
       {"Rozbaleno souborů: 1 "}},
      {"an old file where the archive has a folder", {{"data/a.txt", '0', "a"}, {"b.txt", '0', "b"}},
       {{L"data", "old"}}, {{L"data", "/"}, {L"data\\a.txt", "a"}, {L"b.txt", "b"}}, 0, {"Rozbaleno souborů: 2 "}},
      {"an old empty folder where the archive has a file", {{"data", '0', "new"}}, {{L"data", "/"}},
       {{L"data", "new"}}, 0, {}},
      {"an old folder with files where the archive has a file", {{"data", '0', "new"}, {"b.txt", '0', "b"}},
       {{L"data", "/"}, {L"data\\keep.txt", "user"}}, {{L"data", "/"}, {L"data\\keep.txt", "user"}, {L"b.txt", "b"}},
       3, {"na jeho místě je složka, která není prázdná", "Rozbaleno souborů: 1 ", "Nezapsáno souborů: 1."}},
      {"an old read-only file", {{"ro.txt", '0', "new"}}, {{L"ro.txt", "old"}}, {{L"ro.txt", "new"}}, 0, {}},
      // U+1F600, a pair of UTF-16 units: the names Windows gets and the names said.
      {"case twins beyond the basic plane",
       {{"\xF0\x9F\x98\x80/\xF0\x9F\x98\x80" "a.txt", '0', "one"},
        {"\xF0\x9F\x98\x80/\xF0\x9F\x98\x80" "A.txt", '0', "two"}},
       {}, {{L"\U0001F600", "/"}, {L"\U0001F600\\\U0001F600a.txt", "one"}}, 1,
       {"Odmítnuto: \xF0\x9F\x98\x80/\xF0\x9F\x98\x80" "A.txt (Windows ji drží jako jednu položku s dřívější "
        "„\xF0\x9F\x98\x80/\xF0\x9F\x98\x80" "a.txt“)",
        "Rozbaleno souborů: 1 "}},
  };
  const std::wstring target = kRoot + L"\\Hry";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveTree(target);
    MakeFolder(target);
    for (const auto& [name, bytes] : c.before) {
      if (bytes == "/") {
        MakeFolder(target + L"\\" + name);
      } else {
        WriteBytes(target + L"\\" + name, bytes);
      }
    }
    if (c.before.count(L"ro.txt")) SetFileAttributesW((target + L"\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    const auto [code, output] = Run(Archive(c.entries), target);
    EXPECT_EQ(code, c.exitCode) << output;
    EXPECT_EQ(Below(target), c.after);
    for (const std::string& said : c.said) EXPECT_NE(output.find(said), std::string::npos) << said << "\n" << output;
  }
}

// A stale working folder goes before a run, but only what is really in it: under Wine a Unix link is
// listed as what it leads to and deleting through it deletes that, so a folder holding links (its
// lock one of them) stays and the run stops before writing anything; a second name of a file outside is taken away without
// touching the file. The links are made by the session (session.d/unpacker.sh), since a Windows
// program cannot make them.
TEST_F(Unpacker, AStaleWorkingFolderNeverLeadsOutOfTheTarget) {
  const std::wstring links = Fixture("unpacker-links");
  if (links.empty() || !FileExists(links + L"\\outside\\secret.txt")) GTEST_SKIP() << "no session fixtures";
  const std::wstring outside = links + L"\\outside";
  const std::wstring archive = Archive({{"a.txt", '0', "new"}});
  const struct {
    const wchar_t* stale;
    DWORD exitCode;
    std::map<std::wstring, std::string> after;  // in the target besides the stale folder's remains
  } cases[] = {
      {L"links", 3, {}},
      {L"lock-link", 3, {}},
      {L"hard", 0, {{L"a.txt", "new"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.stale));
    if (!FileExists(links + L"\\" + c.stale)) GTEST_SKIP() << "the session's fixtures were used by an earlier run";
    const std::wstring target = links + L"\\target-" + c.stale;
    MakeFolder(target);
    const std::wstring stale = target + L"\\~rozbalovani.tmp";
    ASSERT_TRUE(MoveFileW((links + L"\\" + c.stale).c_str(), stale.c_str()));
    SetFileAttributesW(stale.c_str(), FILE_ATTRIBUTE_HIDDEN);
    const auto [code, output] = Run(archive, target);
    EXPECT_EQ(code, c.exitCode) << output;
    std::map<std::wstring, std::string> found = Below(target);
    for (auto entry = found.begin(); entry != found.end();) {
      entry = entry->first.compare(0, 16, L"~rozbalovani.tmp") == 0 ? found.erase(entry) : std::next(entry);
    }
    EXPECT_EQ(found, c.after) << output;
    // What lies outside is as the session made it, attributes too.
    EXPECT_EQ(ReadBytes(outside + L"\\secret.txt"), "secret");
    EXPECT_EQ(ReadBytes(outside + L"\\locked.txt"), "locked");
    EXPECT_EQ(ReadBytes(outside + L"\\shared.txt"), "shared");
    EXPECT_EQ(ReadBytes(outside + L"\\full\\keep.txt"), "keep");
    EXPECT_NE(GetFileAttributesW((outside + L"\\empty").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(GetFileAttributesW((outside + L"\\secret.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(GetFileAttributesW((outside + L"\\shared.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
  }
}

// Another program makes names in the target while the run writes: a file of a name the archive has
// is replaced by the archive's, a folder with files where the archive has a file keeps its files and
// only that file is not written; everything else lands, the summary says so, and no working folder
// stays.
TEST_F(Unpacker, NamesMadeInTheTargetDuringTheRun) {
  const std::wstring archive = kRoot + L"\\large.dat";
  WriteLargeArchive(archive, uint64_t{256} << 20);
  const std::wstring target = kRoot + L"\\Target";
  const struct {
    const char* what;
    bool folder;  // of the name a.txt, with a file in it
    DWORD exitCode;
    const char* said;
  } cases[] = {
      {"a file", false, 0, "Rozbaleno souborů: 2 "},
      {"a folder with a file", true, 3, "Nezapsáno souborů: 1."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveTree(target);
    Started run(Command(archive, target), kRoot + L"\\output.txt");
    const std::wstring large = target + L"\\~rozbalovani.tmp\\data\\z.bin";
    EXPECT_TRUE(WaitUntil([&] { return SizeOf(large) > (1 << 20); }, 60s * kSlowdown)) << "the large file was not being written";
    if (c.folder) {
      MakeFolder(target + L"\\a.txt");
      WriteBytes(target + L"\\a.txt\\other.txt", "other");
    } else {
      WriteBytes(target + L"\\a.txt", "other");
    }
    const auto [code, output] = run.Finish();
    EXPECT_EQ(code, c.exitCode) << output;
    EXPECT_NE(output.find(c.said), std::string::npos) << output;
    EXPECT_EQ(SizeOf(target + L"\\data\\z.bin"), uint64_t{256} << 20);
    if (c.folder) {
      EXPECT_EQ(ReadBytes(target + L"\\a.txt\\other.txt"), "other");
    } else {
      EXPECT_EQ(ReadBytes(target + L"\\a.txt"), "small");
    }
    EXPECT_EQ(GetFileAttributesW((target + L"\\~rozbalovani.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

// A second installation into the same target while the first is still unpacking: the first run's
// working folder is in use, so the second changes nothing and says why (exit 3); the first ends
// with every file in place. The first run reads its archive from a pipe, so it is held mid-run for
// as long as the test needs.
TEST_F(Unpacker, ASecondRunLeavesTheWorkingFolderOfARunInProgress) {
  std::vector<TarEntry> entries;
  std::map<std::wstring, std::string> product;
  for (int i = 0; i < 1500; ++i) {
    const std::string name = "f" + std::to_string(i % 30) + "/" + std::to_string(i) + ".txt";
    entries.push_back({name, '0', "file " + std::to_string(i * 7919)});
    product[Widen(name.substr(0, name.find('/')))] = "/";
    product[Widen("f" + std::to_string(i % 30) + "\\" + std::to_string(i) + ".txt")] = entries.back().data;
  }
  const std::string bytes = Gzip(Tar(entries));
  const std::wstring pipeName = L"\\\\.\\pipe\\e2e-unpacker-first-run";
  win::FileHandle pipe(CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                        1 << 16, 1 << 16, 0, nullptr));
  ASSERT_TRUE(pipe);
  const std::wstring target = kRoot + L"\\Target", working = target + L"\\~rozbalovani.tmp";
  Started first(Command(pipeName, target), kRoot + L"\\first.txt");
  ASSERT_TRUE(ConnectNamedPipe(pipe.get(), nullptr) || GetLastError() == ERROR_PIPE_CONNECTED);
  const auto send = [&pipe](const std::string& part) {
    DWORD written = 0;
    return WriteFile(pipe.get(), part.data(), static_cast<DWORD>(part.size()), &written, nullptr) &&
           written == part.size();
  };
  ASSERT_TRUE(send(bytes.substr(0, bytes.size() / 2)));
  ASSERT_TRUE(WaitUntil([&] { return FileExists(working + L"\\f0\\0.txt"); }, 60s * kSlowdown)) << "the first run wrote nothing";

  const auto [secondCode, secondOutput] =
      Started(Command(Archive({{"b.txt", '0', "second"}}), target), kRoot + L"\\second.txt").Finish();
  EXPECT_EQ(secondCode, 3u) << secondOutput;
  EXPECT_NE(secondOutput.find("právě rozbaluje jiná instalace"), std::string::npos) << secondOutput;
  EXPECT_NE(secondOutput.find("Do cílové složky nebylo nic zapsáno."), std::string::npos) << secondOutput;
  EXPECT_FALSE(FileExists(target + L"\\b.txt"));
  EXPECT_TRUE(FileExists(working + L"\\f0\\0.txt")) << "the second run took the first run's files";

  ASSERT_TRUE(send(bytes.substr(bytes.size() / 2)));
  FlushFileBuffers(pipe.get());
  pipe.reset();  // the archive's end
  const auto [code, output] = first.Finish();
  EXPECT_EQ(code, 0u) << output;
  EXPECT_NE(output.find("Rozbaleno souborů: 1500 "), std::string::npos) << output;
  EXPECT_EQ(Below(target), product);
}

// Another program looks into the target while the run moves the product in, as a window showing
// the folder, a virus scanner or an indexer does: no folder can be renamed while a name below it is
// open. Everything still lands, and no working folder stays. Each round is a race; some of them
// find a folder held.
TEST_F(Unpacker, EverythingLandsWhileAnotherProgramLooksIntoTheTarget) {
  const std::wstring archive = Archive({{"a/", '5', ""},
                                        {"a/b/", '5', ""},
                                        {"a/b/c.txt", '0', "c"},
                                        {"a/d.txt", '0', "d"},
                                        {"e/f.txt", '0', "f"},
                                        {"g.txt", '0', "g"}});
  const std::map<std::wstring, std::string> product{
      {L"a", "/"}, {L"a\\b", "/"}, {L"a\\b\\c.txt", "c"}, {L"a\\d.txt", "d"},
      {L"e", "/"}, {L"e\\f.txt", "f"}, {L"g.txt", "g"}};
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    const std::wstring target = kRoot + L"\\Target " + std::to_wstring(round);
    Started run(Command(archive, target), kRoot + L"\\output.txt");
    while (!run.Ended()) ForEachBelow(target, [](const std::wstring&, const WIN32_FIND_DATAW&) {});
    const auto [code, output] = run.Finish();
    EXPECT_EQ(code, 0u) << output;
    EXPECT_EQ(Below(target), product);
  }
}

// A scanner reads a file of an older installation just as the run replaces it, and holds it for a
// moment without letting it be renamed or deleted: the run waits for it and replaces it.
TEST_F(Unpacker, AFileHeldForAMomentIsStillReplaced) {
  const std::wstring archive = Archive({{"a/b.txt", '0', "new"}});
  const std::wstring target = kRoot + L"\\Target", held = target + L"\\a\\b.txt";
  MakeFolder(target + L"\\a");
  WriteBytes(held, "old");
  win::FileHandle scanner(
      CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(scanner);
  Started run(Command(archive, target), kRoot + L"\\output.txt");
  Sleep(1000);
  scanner.reset();
  const auto [code, output] = run.Finish();
  EXPECT_EQ(code, 0u) << output;
  EXPECT_EQ(ReadBytes(held), "new");
}

// A read-only, hidden file of an older installation that another program keeps open without
// letting it be replaced: after the run's patience it is not written and stays as it was, its
// attributes too; everything else lands.
TEST_F(Unpacker, AFileHeldForGoodKeepsItsAttributes) {
  const std::wstring archive = Archive({{"a.txt", '0', "new"}, {"b.txt", '0', "b"}});
  const std::wstring target = kRoot + L"\\Target", held = target + L"\\a.txt";
  MakeFolder(target);
  WriteBytes(held, "old");
  const DWORD attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
  ASSERT_TRUE(SetFileAttributesW(held.c_str(), attributes));
  const win::FileHandle program(
      CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(program);
  const auto [code, output] = Run(archive, target);
  EXPECT_EQ(code, 3u) << output;
  EXPECT_NE(output.find("Nezapsáno souborů: 1."), std::string::npos) << output;
  EXPECT_EQ(ReadBytes(held), "old");
  EXPECT_EQ(GetFileAttributesW(held.c_str()) & (attributes | FILE_ATTRIBUTE_SYSTEM), attributes);
  EXPECT_EQ(ReadBytes(target + L"\\b.txt"), "b");
  EXPECT_EQ(GetFileAttributesW((target + L"\\~rozbalovani.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Whether an item is itself where it was listed, on the real file system: by the path the system
// holds for it, and where a volume names no path, by its volume and file ID in its folder's list
// (what the fixtures' removal relies on, as the unpacker's own look at a name does). The removal
// lists each folder through its own handle.
TEST_F(Unpacker, AnItemIsKnownByItsFoldersListWherePathsFail) {
  const std::wstring folder = kRoot + L"\\f";
  MakeFolder(folder + L"\\sub");
  WriteBytes(folder + L"\\a.txt", "a");
  WriteBytes(folder + L"\\sub\\b.txt", "b");
  const auto open = [](const std::wstring& path) {
    return win::FileHandle(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  };
  win::FileHandle parent = open(folder), a = open(folder + L"\\a.txt"), b = open(folder + L"\\sub\\b.txt");
  ASSERT_TRUE(parent && a && b);
  std::map<std::wstring, win::Listed> listed;
  for (const win::Listed& entry : win::ListOpen(parent.get())) listed.emplace(entry.name, entry);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_TRUE(listed.at(L"sub").attributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(win::IsListed(a.get(), parent.get(), listed.at(L"a.txt")));
  EXPECT_FALSE(win::IsListed(a.get(), parent.get(), listed.at(L"sub")));
  EXPECT_FALSE(win::IsListed(b.get(), parent.get(), listed.at(L"a.txt"))) << "a file of another folder";
  EXPECT_TRUE(win::IsItself(a.get(), L"", parent.get(), listed.at(L"a.txt"))) << "no path: by the list";
  const std::wstring aPath = win::FinalPath(a.get());
  EXPECT_TRUE(win::IsItself(a.get(), aPath, parent.get(), listed.at(L"a.txt")));
  EXPECT_FALSE(win::IsItself(a.get(), aPath + L"x", parent.get(), listed.at(L"a.txt"))) << "a path says no";
  for (win::FileHandle* handle : {&parent, &a, &b}) handle->reset();
  EXPECT_TRUE(win::RemoveTree(folder));
  EXPECT_FALSE(FileExists(folder));
}

// The room is that of the volume the target folder is on, not of its drive's root: V: is a small
// file system holding a larger one at big\ and a smaller one at small\ (session.d/unpacker.sh).
TEST_F(Unpacker, TheRoomIsThatOfTheTargetsOwnVolume) {
  ULARGE_INTEGER root{}, big{}, small{}, total, free;
  if (!GetDiskFreeSpaceExW(L"V:\\", &root, &total, &free) || !GetDiskFreeSpaceExW(L"V:\\big\\", &big, &total, &free) ||
      !GetDiskFreeSpaceExW(L"V:\\small\\", &small, &total, &free) || big.QuadPart <= root.QuadPart ||
      small.QuadPart >= root.QuadPart) {
    GTEST_SKIP() << "V: and its two file systems are not mounted (session.d/unpacker.sh needs root)";
  }
  const std::wstring fitsOnlyBelow = kRoot + L"\\40.dat", fitsOnlyAtRoot = kRoot + L"\\16.dat";
  WriteLargeArchive(fitsOnlyBelow, uint64_t{40} << 20);
  WriteLargeArchive(fitsOnlyAtRoot, uint64_t{16} << 20);
  const struct {
    const char* what;
    std::wstring archive, target;
    DWORD exitCode;
    const char* said;
  } cases[] = {
      {"fits only on the file system below the root", fitsOnlyBelow, L"V:\\big\\Hry", 0, "Hotovo."},
      {"a target that does not exist yet", fitsOnlyBelow, L"V:\\big\\nový\\hlubší\\Hry", 0, "Hotovo."},
      {"fits only at the root", fitsOnlyAtRoot, L"V:\\small\\Hry", 3, "Na cílovém disku není dost místa"},
      {"at the root", fitsOnlyAtRoot, L"V:\\Hry", 0, "Hotovo."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [code, output] = Run(c.archive, c.target);
    EXPECT_EQ(code, c.exitCode) << output;
    EXPECT_NE(output.find(c.said), std::string::npos) << output;
    if (c.exitCode == 0) {
      EXPECT_EQ(SizeOf(c.target + L"\\data\\z.bin"), c.archive == fitsOnlyBelow ? uint64_t{40} << 20 : uint64_t{16} << 20);
    } else {
      EXPECT_EQ(GetFileAttributesW(c.target.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing is written";
    }
    for (const wchar_t* made : {L"V:\\big\\Hry", L"V:\\big\\nový", L"V:\\small\\Hry", L"V:\\Hry"}) RemoveTree(made);
  }
}

// A name the archive holds twice needs its room once, as does a name whose kind changes: the room
// asked for is what the target holds at the end. V:\small\ has 8 MB (session.d/unpacker.sh); each
// file takes 5.
TEST_F(Unpacker, ANameRepeatedInTheArchiveNeedsItsRoomOnce) {
  ULARGE_INTEGER small{}, total, free;
  if (!GetDiskFreeSpaceExW(L"V:\\small\\", &small, &total, &free) || small.QuadPart < (uint64_t{6} << 20) ||
      small.QuadPart >= (uint64_t{10} << 20)) {
    GTEST_SKIP() << "V:\\small\\ is not mounted with 8 MB (session.d/unpacker.sh needs root)";
  }
  const std::string older(5 << 20, 'o'), newer(5 << 20, 'n');
  const std::wstring target = L"V:\\small\\Hry";
  const struct {
    const char* what;
    std::vector<TarEntry> entries;
    DWORD exitCode;
    std::map<std::wstring, std::string> after;
    const char* said;
  } cases[] = {
      {"a base, then a patch (tar -C base . -C patch .)",
       {{"./", '5', ""}, {"./data/", '5', ""}, {"./data/z.bin", '0', older},
        {"./", '5', ""}, {"./data/", '5', ""}, {"./data/z.bin", '0', newer}},
       0, {{L"data", "/"}, {L"data\\z.bin", newer}}, "Hotovo."},
      {"a folder, then a file of its name", {{"data/z.bin", '0', older}, {"data", '0', newer}}, 0,
       {{L"data", newer}}, "Hotovo."},
      {"two names", {{"a.bin", '0', older}, {"b.bin", '0', newer}}, 3, {}, "soubory potřebují 10,0 MB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [code, output] = Run(Archive(c.entries), target);
    EXPECT_EQ(code, c.exitCode) << output;
    EXPECT_NE(output.find(c.said), std::string::npos) << output;
    const auto found = Below(target);
    EXPECT_EQ(found.size(), c.after.size()) << Listed(found);
    for (const auto& [name, bytes] : c.after) {
      ASSERT_EQ(found.count(name), 1u) << Utf8(name);
      EXPECT_TRUE(SameBytes(found.at(name), bytes)) << Utf8(name);
    }
    RemoveTree(target);
  }
}

}  // namespace
