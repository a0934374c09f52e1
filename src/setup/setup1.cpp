#include "setup1.h"

#include <ui/exceptions.h>
#include <ui/message_box.h>

#include <core/texts.h>
#include <core/unpack_command.h>
#include <win/signature.h>
#include <win/system.h>

#include <optional>

TForm1* Form1 = nullptr;

// Released when the program's globals are, after the window's destruction has launched the command.
std::wstring SourceDir;
std::wstring UnpackCommand;

namespace {

// Starts the command without waiting, in the folder given; its window shows without taking the
// activation.
void Launch(const std::wstring& program, std::wstring commandLine, const std::wstring& folder) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNA;
  PROCESS_INFORMATION process{};
  // The program is named in full, so no search can start another one.
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                      &startup, &process)) {
    const DWORD error = GetLastError();
    throw ui::EOSError(core::CannotStartText(program, win::SystemErrorText(error, core::kUnknownSystemError)));
  }
  // Nothing waits for it.
  const win::KernelHandle thread(process.hThread), started(process.hProcess);
}

// A signed setup.exe starts only an unpacker signed by the same publisher: it may run with an
// administrator's rights, and on a medium others can write, whoever put another setup.dat there
// would get them. The unpacker is returned open without write or delete sharing, and stays so until
// it has started, so that the file checked is the file started. An unsigned setup.exe checks
// nothing and holds nothing, as kits made without a signature always worked.
win::FileHandle HoldUnpackerOfOurPublisher(const std::wstring& program) {
  if (!win::ImageCarriesSignature(GetModuleHandleW(nullptr))) return {};
  const std::wstring self = win::ModuleFileName(nullptr);
  const win::Signature own = win::CheckSignature(self);
  if (own.state != win::Signature::State::Holds) throw ui::EOSError(core::BrokenOwnSignatureText(self));
  win::FileHandle unpacker(
      CreateFileW(program.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!unpacker) {
    const DWORD error = GetLastError();
    throw ui::EOSError(core::CannotStartText(program, win::SystemErrorText(error, core::kUnknownSystemError)));
  }
  const win::Signature theirs = win::CheckSignature(program, unpacker.get());
  if (theirs.state != win::Signature::State::Holds || theirs.signer != own.signer)
    throw ui::EOSError(core::NotThePublishersUnpackerText(program));
  return unpacker;
}

}  // namespace

TForm1::TForm1(ui::TApplication& application) : TForm(application) {
  BindField(L"SpeedButton1", SpeedButton1);
  BindField(L"SpeedButton2", SpeedButton2);
  BindField(L"Image1", Image1);
  BindField(L"DirectoryListBox1", DirectoryListBox1);
  BindField(L"DriveComboBox1", DriveComboBox1);
  BindField(L"Label1", Label1);
  BindField(L"Edit1", Edit1);
  BindField(L"Label2", Label2);
  BindHandler(L"SpeedButton2Click", &TForm1::SpeedButton2Click);
  BindHandler(L"SpeedButton1Click", &TForm1::SpeedButton1Click);
  BindHandler(L"DriveComboBox1Change", &TForm1::DriveComboBox1Change);
  BindHandler(L"DirectoryListBox1Change", &TForm1::DirectoryListBox1Change);
  BindHandler(L"FormCreate", &TForm1::FormCreate);
  BindHandler(L"FormDestroy", &TForm1::FormDestroy);
  LoadLayout(L"TFORM1");
}

void TForm1::FormCreate(ui::TObject*) {
  SourceDir = win::WorkingDirectory();
  Edit1->SetText(L"C:\\");
}

// Unpack: completes the target, builds the command and asks the application to end; the command
// is launched only when the window is destroyed.
void TForm1::SpeedButton1Click(ui::TObject*) {
  if (core::IsBlankTarget(Edit1->Text())) {
    MessageBeep(MB_OK);
    Edit1->SetFocus();
    return;
  }
  if (SourceDir.empty()) throw ui::Exception(core::kNoSourceFolder);
  core::DropTrailingBackslash(SourceDir);
  std::wstring target = Edit1->Text();
  if (core::CompleteTarget(target)) Edit1->SetText(target);
  UnpackCommand = core::BuildUnpackCommand(SourceDir, Edit1->Text());
  Application().Terminate();
}

// Cancel.
void TForm1::SpeedButton2Click(ui::TObject*) { Application().Terminate(); }

// The folder list follows the drive box. Whatever keeps the drive from opening (no medium, an
// unreadable disk, an unreachable share), the user is told only that it cannot be opened; the
// list, the target field and the working directory stay as they were.
void TForm1::DriveComboBox1Change(ui::TObject*) {
  try {
    DirectoryListBox1->SetDrive(DriveComboBox1->Drive());
  } catch (...) {
    ui::MessageBoxOnScreen(Handle(), core::kDriveErrorText, core::kDriveErrorCaption, MB_OK | MB_ICONERROR);
  }
}

void TForm1::DirectoryListBox1Change(ui::TObject*) { Edit1->SetText(DirectoryListBox1->Directory()); }

void TForm1::FormDestroy(ui::TObject*) {
  if (UnpackCommand.empty()) return;
  try {
    const std::wstring program = core::UnpackerPath(SourceDir);
    // No program can start in a folder deeper than the system allows for a working directory
    // (the folder list can reach one under Wine); the target decides whether another will do.
    const std::optional<std::wstring> folder =
        core::UnpackerWorkingDirectory(win::WorkingDirectory(), SourceDir, Edit1->Text());
    if (!folder) {
      throw ui::EOSError(core::TargetNeedsFullPathText(program, Edit1->Text()));
    }
    const win::FileHandle checked = HoldUnpackerOfOurPublisher(program);
    Launch(program, UnpackCommand, *folder);
  } catch (const ui::Exception&) {
    Application().ExitCode = 2;
    throw;
  }
}
