// The reference unpacker on a real file system under Wine: what lands where, and what a run that is
// ended from outside leaves behind. Archives are crafted here, as the unit tests craft theirs.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "archive_builder.h"
#include "driver.h"

namespace {

using namespace e2e;
using unpacker::testing::Gzip;
using unpacker::testing::Tar;
using unpacker::testing::TarEntry;
using unpacker::testing::TarHeader;

// Everything the tests make lies below this folder, which they remove before and after.
const std::wstring kRoot = L"C:\\e2e unpacker";

// Every file and folder below the folder by relative path; files with their bytes, folders as "/".
std::map<std::wstring, std::string> Below(const std::wstring& folder) {
  std::map<std::wstring, std::string> found;
  ForEachBelow(folder, [&](const std::wstring& relative, const WIN32_FIND_DATAW& data) {
    found[relative] = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? "/" : ReadBytes(folder + L'\\' + relative);
  });
  return found;
}

std::string Listed(const std::map<std::wstring, std::string>& files) {
  std::string text;
  for (const auto& [name, bytes] : files) text += Utf8(name) + "=" + bytes.substr(0, 20) + " ";
  return text;
}

std::wstring Quoted(const std::wstring& word) { return L"\"" + word + L"\""; }

// The unpacker's command line, as the installer builds it for this target (ending in "\").
std::wstring Command(const std::wstring& archive, const std::wstring& target) {
  return Quoted(DosPath(UNPACKER_EXE)) + L" x -y " + Quoted(archive) + L" " + Quoted(target) + L"\\";
}

// The unpacker in a console of its own, as setup.exe starts it.
Handle StartInOwnConsole(const std::wstring& commandLine) {
  std::wstring line = commandLine;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, nullptr,
                      &startup, &info)) {
    throw std::runtime_error("cannot start the unpacker");
  }
  const Handle thread(info.hThread);
  return Handle(info.hProcess);
}

uint64_t SizeOf(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

// An archive with a small file, then a folder holding a large file of zeros, compressed as it is
// made so that it never lies in memory whole.
void WriteLargeArchive(const std::wstring& path, uint64_t largeSize) {
  z_stream z{};
  ASSERT_EQ(deflateInit2(&z, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out;
  const auto feed = [&](const std::string& bytes, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    do {
      char buffer[65536];
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      deflate(&z, flush);
      out.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0);
  };
  feed(Tar({{"a.txt", '0', "small"}, {"data/", '5', ""}}, false) + TarHeader({"data/z.bin", '0', ""}, largeSize),
       Z_NO_FLUSH);
  const std::string zeros(1 << 20, '\0');
  for (uint64_t left = largeSize; left > 0; left -= std::min<uint64_t>(left, zeros.size())) {
    feed(zeros.substr(0, std::min<uint64_t>(left, zeros.size())), Z_NO_FLUSH);
  }
  feed(std::string((512 - largeSize % 512) % 512 + 1024, '\0'), Z_FINISH);
  deflateEnd(&z);
  WriteBytes(path, out);
}

class Unpacker : public testing::Test {
 protected:
  void SetUp() override {
    RemoveTree(kRoot);
    MakeFolder(kRoot);
  }
  void TearDown() override { RemoveTree(kRoot); }

  std::wstring Archive(const std::vector<TarEntry>& entries, const wchar_t* name = L"data.dat") {
    const std::wstring path = kRoot + L"\\" + name;
    WriteBytes(path, Gzip(Tar(entries)));
    return path;
  }
};

// Names the unpacker once staged its files under, or names like the place it writes a fresh
// target's files to, may be ordinary files and folders of a product: each file gets its own bytes,
// in the target and in a folder below it, into a fresh target and over an older installation.
TEST_F(Unpacker, EveryEntryGetsItsOwnBytesWhateverItsName) {
  const std::wstring archive = Archive({
      {"~unpack2.tmp", '0', "EVIL"}, {"important.dll", '0', "GOOD"},
      {"sub/~UNPACK1.TMP", '0', "EVIL2"}, {"sub/a.dll", '0', "GOOD2"}, {"sub/~unpack3.tmp", '0', ""},
      {"~ROZBALOVANI.TMP/", '5', ""}, {"~rozbalovani.tmp/b.dll", '0', "GOOD3"}, {"c.dll", '0', "GOOD4"},
  });
  const std::map<std::wstring, std::string> expected = {
      {L"~unpack2.tmp", "EVIL"}, {L"important.dll", "GOOD"}, {L"sub", "/"},
      {L"sub\\~UNPACK1.TMP", "EVIL2"}, {L"sub\\a.dll", "GOOD2"}, {L"sub\\~unpack3.tmp", ""},
      {L"~ROZBALOVANI.TMP", "/"}, {L"~ROZBALOVANI.TMP\\b.dll", "GOOD3"}, {L"c.dll", "GOOD4"}};
  const std::wstring target = kRoot + L"\\Hry";
  for (const bool older : {false, true}) {
    SCOPED_TRACE(older ? "over an older installation" : "into a fresh target");
    EXPECT_EQ(RunToEnd(Command(archive, target)), 0u);
    const auto found = Below(target);
    EXPECT_TRUE(found == expected) << Listed(found);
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
  EXPECT_TRUE(found.at(L"Data\\holes.bin") == ReadBytes(fixture + L"\\in\\Data\\holes.bin")) << "the bytes differ";
}

// The text of another process's console, a line a row with its trailing blanks dropped, and the
// width of its rows. The test leaves its own console for the time it reads.
std::vector<std::wstring> ConsoleRows(DWORD processId, SHORT& width) {
  std::vector<std::wstring> rows;
  FreeConsole();
  if (AttachConsole(processId)) {
    const HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (out != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(out, &info)) {
      width = info.dwSize.X;
      for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        std::wstring row(info.dwSize.X, L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(out, row.data(), info.dwSize.X, COORD{0, y}, &read);
        row.resize(row.find_last_not_of(L' ') + 1);
        rows.push_back(row);
      }
    }
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    FreeConsole();
  }
  return rows;
}

// A failed run in its own console: the error, then what to do; a line wider than the window is
// broken at a blank, so no row is filled to its end by a word the window cut.
TEST_F(Unpacker, AFailedRunSaysWhatToDoInLinesBrokenAtBlanks) {
  const std::wstring archive = kRoot + L"\\nowhere " + std::wstring(40, L'x') + L"\\data.dat";
  const Handle unpacker = StartInOwnConsole(Command(archive, kRoot + L"\\Hry"));
  ASSERT_TRUE(WaitForUnpackerConsole());
  std::vector<std::wstring> rows;
  SHORT width = 0;
  const std::wstring last = L"Stiskněte klávesu pro zavření okna.";
  WaitUntil([&] {
    rows = ConsoleRows(GetProcessId(unpacker.get()), width);
    return std::find(rows.begin(), rows.end(), last) != rows.end();
  });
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
  Activate(WaitForUnpackerConsole());
  PressKeys({VK_RETURN});
  EXPECT_EQ(WaitForExit(unpacker.get()), 3u);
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
    EXPECT_TRUE(found == expected) << Listed(found);
    for (const auto& [name, bytes] : found) {
      if (name != L"data.dat") RemoveTree(kRoot + L"\\" + name);
    }
  }
  // A device path to a drive names the drive's folder.
  EXPECT_EQ(RunToEnd(Command(archive, L"\\\\.\\" + kRoot + L"\\Device")), 0u);
  EXPECT_EQ(ReadBytes(kRoot + L"\\Device\\a.txt"), "abc");
}

// Ended from outside while writing the large file, however the run ends, no file is left half
// written under a product's name. Into a fresh target the files are written into a hidden place of
// the run's own until the archive has checked out: Ctrl+C lets the run take it away, and the target
// folder it made too; a run killed outright leaves that place alone, and the next run into the same
// target takes it away first. Over an older installation, the small file replaces the old one only
// once the whole archive has checked out, and stays. (Wine ends a process whose console is closed
// without telling it, as if killed; Windows sends it the control event first.)
TEST_F(Unpacker, RunEndedFromOutsideLeavesNoIncompleteFile) {
  const std::wstring archive = kRoot + L"\\large.dat";
  WriteLargeArchive(archive, uint64_t{1} << 30);
  enum class How { Kill, CloseConsole, CtrlC };
  using Listing = std::map<std::wstring, std::string>;
  const std::wstring place = L"~rozbalovani.tmp";
  const struct {
    const char* what;
    How how;
    bool older;
    Listing expected;  // besides the run's place, when it stays
    bool placeStays;
  } cases[] = {
      {"killed outright", How::Kill, false, {}, true},
      {"its console closed", How::CloseConsole, false, {}, true},
      {"Ctrl+C", How::CtrlC, false, {}, false},
      {"killed outright over an older installation", How::Kill, true, {{L"a.txt", "small"}}, false},
      {"Ctrl+C over an older installation", How::CtrlC, true, {{L"a.txt", "small"}}, false},
  };
  const std::wstring next = Archive({{"b.txt", '0', "next"}}, L"next.dat");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring target = kRoot + L"\\Target";
    RemoveTree(target);
    if (c.older) {
      CreateDirectoryW(target.c_str(), nullptr);
      WriteBytes(target + L"\\a.txt", "old");
    }
    const Handle unpacker = StartInOwnConsole(Command(archive, target));
    const HWND console = WaitForUnpackerConsole();
    ASSERT_TRUE(console);
    const std::wstring large = target + (c.older ? L"" : L"\\" + place) + L"\\data\\z.bin";
    ASSERT_TRUE(WaitUntil([&] { return SizeOf(large) > (1 << 20); }, 60s)) << "the large file was not being written";
    switch (c.how) {
      case How::Kill: TerminateProcess(unpacker.get(), 9); break;
      case How::CloseConsole: PostMessageW(console, WM_CLOSE, 0, 0); break;
      case How::CtrlC:
        Activate(console);
        PressKeys({VK_CONTROL, 'C'});
        // The run stops, says so, and waits for a key like any other run; keys pressed before it
        // waits do not count, so the user presses again until it ends.
        WaitUntil([&] {
          Activate(console);
          PressKeys({VK_RETURN});
          return WaitForSingleObject(unpacker.get(), 500) == WAIT_OBJECT_0;
        }, 20s);
        break;
    }
    const std::optional<DWORD> code = WaitForExit(unpacker.get(), 20s);
    ASSERT_TRUE(code) << "the unpacker did not end";
    if (c.how == How::CtrlC) {
      EXPECT_EQ(*code, 3u);
    }
    const auto left = [&] {
      Listing found = Below(target);
      // Ended without a word (killed, or its console closed under Wine), the run cannot take its
      // empty folder away.
      if (c.how != How::CtrlC && found.count(L"data") && found[L"data"] == "/") found.erase(L"data");
      for (auto entry = found.begin(); entry != found.end();) {
        entry = c.placeStays && entry->first.compare(0, place.size(), place) == 0 ? found.erase(entry) : ++entry;
      }
      return found;
    };
    EXPECT_TRUE(WaitUntil([&] { return left() == c.expected; })) << Listed(Below(target));
    if (c.how == How::CtrlC && !c.older) {
      EXPECT_EQ(GetFileAttributesW(target.c_str()), INVALID_FILE_ATTRIBUTES) << "the target folder stayed";
    }
    if (c.placeStays) {
      const Listing found = Below(target);
      EXPECT_EQ(found.count(place + L"\\data\\z.bin"), 1u) << Listed(found);
      EXPECT_TRUE(GetFileAttributesW((target + L"\\" + place).c_str()) & FILE_ATTRIBUTE_HIDDEN);
      EXPECT_EQ(RunToEnd(Command(next, target)), 0u);
      EXPECT_EQ(Below(target), (Listing{{L"b.txt", "next"}})) << "the next run takes the place away first";
    }
  }
}

}  // namespace
