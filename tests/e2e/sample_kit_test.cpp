// The whole road with the real kit: the sample kit (setup.exe, the reference unpacker as setup.dat,
// the sample product as data.dat) installed through the setup window as a user installs it.
#include "driver.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace e2e;

// Everything the test makes lies below this folder, which it removes before and after.
const std::wstring kRoot = L"C:\\e2e sample";

// Every file below the folder, by its path relative to it, with its bytes unless only names are asked for.
std::map<std::wstring, std::string> FilesBelow(const std::wstring& folder, bool bytes = true) {
  std::map<std::wstring, std::string> files;
  ForEachBelow(folder, [&](const std::wstring& relative, const WIN32_FIND_DATAW& found) {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      files[relative] = bytes ? ReadBytes(folder + L'\\' + relative) : std::string();
  });
  return files;
}

std::string Names(const std::map<std::wstring, std::string>& files) {
  std::string names;
  for (const auto& [name, bytes] : files) names += Utf8(name) + " (" + std::to_string(bytes.size()) + ") ";
  return names;
}

class SampleKit : public testing::Test {
 protected:
  void SetUp() override { RemoveTree(kRoot); }
  void TearDown() override { RemoveTree(kRoot); }
};

// The kit as make-kit.sh makes it by default, its archive compressed with zstd.
TEST_F(SampleKit, InstallsTheSampleProductByteForByteIntoAFreshFolderWithABlank) {
  // The kit in a folder with a blank too, so both ends of the command line need their quotes.
  const std::wstring built = DosPath(SAMPLE_KIT), kit = kRoot + L"\\Kit 1";
  // Neither it nor its parent exists, and its name holds letters of no ANSI code page.
  const std::wstring target = kRoot + L"\\Hry \u0436\u6F22\\Melovar 1.3";
  MakeFolder(kit);
  for (const wchar_t* name : {L"setup.exe", L"setup.dat", L"data.dat"}) {
    CopyFileTo(built + L'\\' + name, kit + L'\\' + name);
  }

  // Started as the desktop starts it: no console, no standard handles, so the unpacker shows its
  // window.
  const Process setup = Process::StartWithoutConsole(kit + L"\\setup.exe", kit);
  const HWND form = WaitForWindow(setup.Id(), L"TForm1", L"Setup");
  const HWND edit = OnlyChild(form, L"Edit");
  Activate(form);
  ReplaceText(edit, target);
  PressKeys({VK_MENU, 'R'});
  ASSERT_EQ(setup.WaitForExit(), 0u);

  // The unpacker shows its window, never a console; once it has written the product, the window
  // stays with "Hotovo." for the user to read.
  const win::KernelHandle unpacker = FindUnpacker(setup.Id());
  ASSERT_TRUE(unpacker) << "setup.exe started no setup.dat";
  const std::map<std::wstring, std::string> product = FilesBelow(DosPath(SAMPLE_PRODUCT));
  ASSERT_GE(product.size(), 3u);
  const std::map<std::wstring, std::string> productNames = FilesBelow(DosPath(SAMPLE_PRODUCT), false);
  const UnpackerWindow w = WaitForUnpackerWindow(GetProcessId(unpacker.get()), 3 * kTimeout);
  EXPECT_FALSE(FindWindowW(L"WineConsoleClass", nullptr)) << "a console window shows";
  ASSERT_TRUE(WaitUntil([&] { return FilesBelow(target, false) == productNames; }, 3 * kTimeout))
      << "the product did not land in " << Utf8(target) << ": " << Names(FilesBelow(target, false));
  ASSERT_TRUE(WaitUntil([&] { return TextOf(w.amount) == L"Hotovo."; })) << Utf8(TextOf(w.amount));
  Sleep(300);
  EXPECT_EQ(WaitForSingleObject(unpacker.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the unpacker's window closed before the user could read it";

  // The window came to the front by itself, though setup.exe started it without the activation and
  // has ended, and its button has the keyboard: Enter alone closes it.
  EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == w.window; }, 5s))
      << "the window is not in front; the foreground window is of class " << Utf8(ClassOf(GetForegroundWindow()));
  EXPECT_EQ(FocusOf(w.window), w.button);
  PressKeys({VK_RETURN});
  EXPECT_EQ(WaitForExit(unpacker.get()), 0u) << "the unpacker's exit code";

  const std::map<std::wstring, std::string> installed = FilesBelow(target);
  EXPECT_EQ(installed, product);
}

// The kit builder's two compressions: zstd, its default, and gzip.
const struct Compression {
  const char* name;
  const char* kit;
  std::string magic;
  size_t checksumFromEnd;  // a byte of the check that only the stream's very end reveals
} kCompressions[] = {
    {"zstd", SAMPLE_KIT, "\x28\xB5\x2F\xFD", 2},  // the frame's content checksum
    {"gzip", SAMPLE_KIT_GZIP, "\x1F\x8B", 8},       // the trailer's CRC
};

// The unpacker on a real file system: a damaged archive changes nothing in the target, leaves no
// file and makes no folder; the sound one then overwrites without asking.
TEST_F(SampleKit, DamagedArchiveChangesNothingInTheTarget) {
  for (const Compression& compression : kCompressions) {
    SCOPED_TRACE(compression.name);
    const std::wstring built = DosPath(compression.kit), kit = kRoot + L"\\Kit 2 " + Widen(compression.name);
    MakeFolder(kit);
    CopyFileTo(built + L"\\setup.dat", kit + L"\\setup.dat");
    const std::string good = ReadBytes(built + L"\\data.dat");
    ASSERT_EQ(good.substr(0, compression.magic.size()), compression.magic) << "the kit is not " << compression.name;
    WriteBytes(kit + L"\\good.dat", good);
    std::string archive = good;
    archive[archive.size() - compression.checksumFromEnd] ^= 0x5A;  // every byte decodes, the check fails
    WriteBytes(kit + L"\\check.dat", archive);
    WriteBytes(kit + L"\\cut.dat", good.substr(0, good.size() / 2));
    WriteBytes(kit + L"\\garbage.dat", good + "garbage");

    const std::wstring existing = kRoot + L"\\Existing", fresh = kRoot + L"\\Fresh \u0436";
    RemoveTree(existing);
    MakeFolder(existing);
    WriteBytes(existing + L"\\README.txt", "an older README\r\n");
    const auto unpack = [&](const wchar_t* archiveName, const std::wstring& target) {
      return RunToEnd(L"\"" + kit + L"\\setup.dat\" x -y \"" + kit + L"\\" + archiveName + L"\" \"" + target + L"\"\\");
    };
    for (const wchar_t* damaged : {L"check.dat", L"cut.dat", L"garbage.dat"}) {
      SCOPED_TRACE(Utf8(damaged));
      EXPECT_EQ(unpack(damaged, existing), 3u);
      const std::map<std::wstring, std::string> left = FilesBelow(existing);
      EXPECT_EQ(left.size(), 1u) << Names(left);
      EXPECT_EQ(ReadBytes(existing + L"\\README.txt"), "an older README\r\n");
      EXPECT_EQ(unpack(damaged, fresh), 3u);
      EXPECT_FALSE(FileExists(fresh)) << "the folder the run made stays";
    }

    EXPECT_EQ(unpack(L"good.dat", existing), 0u);
    const std::map<std::wstring, std::string> installed = FilesBelow(existing);
    const std::map<std::wstring, std::string> product = FilesBelow(DosPath(SAMPLE_PRODUCT));
    EXPECT_EQ(installed, product);
  }
}

// Every file and folder below the folder by relative path: files with their bytes, folders as "/".
std::map<std::wstring, std::string> TreeBelow(const std::wstring& folder) {
  std::map<std::wstring, std::string> found;
  ForEachBelow(folder, [&](const std::wstring& relative, const WIN32_FIND_DATAW& data) {
    found[relative] = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? "/" : ReadBytes(folder + L'\\' + relative);
  });
  return found;
}

// A publisher on Windows makes data.dat with the tar.exe Windows ships, bsdtar, as the README says:
// tar -czf data.dat -C product . (folders as entries of their own, "./" before every name, names
// outside ASCII in pax records). Made so by Debian's bsdtar from the sample product and an empty
// folder, it installs byte for byte, the empty folder too.
TEST_F(SampleKit, AnArchiveMadeWithWindowsTarInstallsByteForByte) {
  const std::wstring kit = kRoot + L"\\Kit 3", target = kRoot + L"\\Hry\\Melovar 1.3";
  MakeFolder(kit);
  CopyFileTo(DosPath(SAMPLE_KIT) + L"\\setup.dat", kit + L"\\setup.dat");
  CopyFileTo(DosPath(BSDTAR_ARCHIVE), kit + L"\\data.dat");
  EXPECT_EQ(RunToEnd(L"\"" + kit + L"\\setup.dat\" x -y \"" + kit + L"\\data.dat\" \"" + target + L"\"\\"), 0u);

  const std::map<std::wstring, std::string> product = TreeBelow(DosPath(BSDTAR_PRODUCT));
  ASSERT_EQ(product.count(L"pr\u00E1zdn\u00E1 slo\u017Eka"), 1u) << "the product has no empty folder";
  const std::map<std::wstring, std::string> installed = TreeBelow(target);
  EXPECT_EQ(installed, product);
}

}  // namespace
