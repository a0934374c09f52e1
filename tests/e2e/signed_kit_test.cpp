// Signed kits: a signed setup.exe starts only an unpacker signed by the same publisher; whatever
// else lies beside it as setup.dat is refused with the error box, exit code 2 and nothing started.
// An unsigned setup.exe starts any. The programs are signed by the build (signed-fixture.sh) with
// two self-signed certificates: the publisher's and another's.
#include "setup_window.h"

#include <core/texts.h>

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace e2e;

const std::wstring kRoot = L"C:\\e2e-signed";

std::wstring Signed(const wchar_t* name) { return DosPath(SIGNED_FIXTURE) + L'\\' + name; }

class SignedKit : public testing::Test {
 protected:
  void SetUp() override { RemoveTree(kRoot); }
  void TearDown() override { RemoveTree(kRoot); }
};

struct SignedCase {
  const char* name;
  const wchar_t* setupExe;  // the fixture's, or null for the build's unsigned one
  const wchar_t* setupDat;  // the fixture's, L"" for the unsigned stand-in, or null for none
  // Null: the unpacker starts. Else the error box's text for the kit's setup.exe and setup.dat.
  std::wstring (*refusal)(const std::wstring& setupExe, const std::wstring& setupDat);
};

void PrintTo(const SignedCase& c, std::ostream* out) { *out << c.name; }

std::wstring NotThePublishers(const std::wstring&, const std::wstring& setupDat) {
  return core::NotThePublishersUnpackerText(setupDat);
}

class Signatures : public SignedKit, public testing::WithParamInterface<SignedCase> {};

TEST_P(Signatures, StartTheUnpackerOnlyWhenItIsThePublishers) {
  const SignedCase& c = GetParam();
  const std::wstring kit = kRoot + L"\\Kit 1", exe = kit + L"\\setup.exe", dat = kit + L"\\setup.dat";
  const std::wstring records = kRoot + L"\\record.txt";
  MakeFolder(kit);
  CopyFileTo(c.setupExe ? Signed(c.setupExe) : SetupExe(), exe);
  if (c.setupDat) CopyFileTo(*c.setupDat ? Signed(c.setupDat) : RecorderExe(), dat);
  WriteBytes(kit + L"\\data.dat", "an archive\n");

  const Process setup = Process::Start(exe, kit, {{L"SETUP_RECORD_FILE", records}});
  const SetupWindow window = WaitForSetupWindow(setup);
  ReplaceText(window.edit, L"D:\\Hry");
  ClickCentre(window.unpack);

  if (!c.refusal) {
    EXPECT_EQ(Finish(setup), 0u);
    const std::vector<Record> started = ReadRecords(records);
    ASSERT_EQ(started.size(), 1u) << "the unpacker must start exactly once";
    EXPECT_EQ(started.front().module, dat);
    return;
  }
  const std::optional<MessageBoxInfo> box = WaitForMessageBox(setup.Id());
  ASSERT_TRUE(box) << "no error box";
  EXPECT_EQ(box->caption, L"setup");
  EXPECT_EQ(box->text, core::WithFullStop(c.refusal(exe, dat)));
  ClickButton(box->window, L"OK");
  EXPECT_EQ(Finish(setup), 2u);
  EXPECT_EQ(setup.ProcessesStarted(), 0u);
  EXPECT_FALSE(FileExists(records)) << "the unpacker ran";
}

INSTANTIATE_TEST_SUITE_P(
    SetupAndUnpacker, Signatures,
    testing::Values(
        SignedCase{"BothByThePublisher", L"setup.exe", L"recorder-publisher.dat", nullptr},
        SignedCase{"UnsignedUnpacker", L"setup.exe", L"", NotThePublishers},
        SignedCase{"UnpackerOfAnotherPublisher", L"setup.exe", L"recorder-other.dat", NotThePublishers},
        SignedCase{"UnpackerChangedAfterSigning", L"setup.exe", L"recorder-changed.dat", NotThePublishers},
        SignedCase{"NoUnpacker", L"setup.exe", nullptr,
                   [](const std::wstring&, const std::wstring& dat) {
                     return core::CannotStartText(dat, SystemErrorText(ERROR_FILE_NOT_FOUND));
                   }},
        SignedCase{"SetupChangedAfterSigning", L"setup-changed.exe", L"recorder-publisher.dat",
                   [](const std::wstring& exe, const std::wstring&) { return core::BrokenOwnSignatureText(exe); }},
        // Kits made without a signature start what they hold, as they always have.
        SignedCase{"UnsignedSetupSignedUnpacker", nullptr, L"recorder-other.dat", nullptr},
        SignedCase{"UnsignedSetupChangedUnpacker", nullptr, L"recorder-changed.dat", nullptr}),
    [](const testing::TestParamInfo<SignedCase>& info) { return std::string(info.param.name); });

// Every file below the folder, by its path relative to it, with its bytes.
std::map<std::wstring, std::string> FilesBelow(const std::wstring& folder) {
  std::map<std::wstring, std::string> files;
  ForEachBelow(folder, [&](const std::wstring& relative, const WIN32_FIND_DATAW& found) {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files[relative] = ReadBytes(folder + L'\\' + relative);
  });
  return files;
}

// The kit make-kit.sh --sign makes of the sample product installs it, through the real unpacker.
TEST_F(SignedKit, TheSignedSampleKitInstallsTheProduct) {
  const std::wstring kit = kRoot + L"\\Kit 2", target = kRoot + L"\\Hry\\Melovar 1.3";
  MakeFolder(kit);
  for (const wchar_t* name : {L"setup.exe", L"setup.dat", L"data.dat"})
    CopyFileTo(Signed(L"kit") + L'\\' + name, kit + L'\\' + name);

  const Process setup = Process::StartWithoutConsole(kit + L"\\setup.exe", kit);
  const SetupWindow window = WaitForSetupWindow(setup);
  ReplaceText(window.edit, target);
  ClickCentre(window.unpack);
  ASSERT_EQ(setup.WaitForExit(), 0u);
  const win::KernelHandle unpacker = FindUnpacker(setup.Id());
  ASSERT_TRUE(unpacker) << "setup.exe started no setup.dat";
  const UnpackerWindow w = WaitForUnpackerWindow(GetProcessId(unpacker.get()), 3 * kTimeout);
  ASSERT_TRUE(WaitUntil([&] { return TextOf(w.amount) == L"Hotovo."; }, 3 * kTimeout)) << Utf8(TextOf(w.amount));
  PostMessageW(w.window, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForExit(unpacker.get()), 0u) << "the unpacker's exit code";
  EXPECT_EQ(FilesBelow(target), FilesBelow(DosPath(SAMPLE_PRODUCT)));
}

}  // namespace
