// The chooser's yardsticks, run under Wine by bench/chooser.sh. The folder list and the drive box
// are the real controls of setup.exe, in a window with the setup window's sizes.
//
//   chooser_bench open FOLDER ROUNDS
//     From the working directory (FOLDER's parent), opens FOLDER in the folder list (entries
//     rebuilt and painted) and goes back, ROUNDS times after two untimed rounds; each round also
//     enumerates FOLDER with plain FindFirstFileW/FindNextFileW. Prints
//       entries N
//       enumerate MEDIAN_MS
//       open MEDIAN_MS
//   chooser_bench drivetypes   asks the system for the type of each drive, nothing else
//   chooser_bench drivebox     shows the window once and drops the drive box down: it reads its drives
#include <ui/application.h>
#include <ui/directory_list_box.h>
#include <ui/drive_combo_box.h>
#include <ui/edit.h>
#include <ui/form.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

class TBenchForm : public ui::TForm {
 public:
  explicit TBenchForm(ui::TApplication& application) : TForm(application) {
    BindField(L"DirectoryListBox1", DirectoryListBox1);
    BindField(L"DriveComboBox1", DriveComboBox1);
    BindField(L"Edit1", Edit1);
    // As in the setup window: the field follows the list.
    BindHandler(L"DirectoryListBox1Change", &TBenchForm::DirectoryListBox1Change);
    LoadLayout(L"TBENCHFORM");
  }

  ui::TDirectoryListBox* DirectoryListBox1 = nullptr;
  ui::TDriveComboBox* DriveComboBox1 = nullptr;
  ui::TEdit* Edit1 = nullptr;

  void DirectoryListBox1Change(ui::TObject*) { Edit1->SetText(DirectoryListBox1->Directory()); }
};

double Milliseconds() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * 1000.0 / frequency;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Handles what the window has queued, so that no round pays for an earlier one.
void Drain() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// The yardstick: every entry of the folder, as the system lists them, and nothing else.
size_t Enumerate(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  size_t count = 0;
  do {
    ++count;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return count;
}

int Open(const std::wstring& folder, int rounds) {
  ui::TApplication application(GetModuleHandleW(nullptr));
  TBenchForm* form = nullptr;
  application.CreateForm(form);
  form->Show();
  Drain();
  const std::wstring start = form->DirectoryListBox1->Directory();
  const HWND window = form->Handle();

  std::vector<double> enumerate, open;
  size_t entries = 0;
  for (int round = -2; round < rounds; ++round) {
    const double t0 = Milliseconds();
    const size_t found = Enumerate(folder);
    const double t1 = Milliseconds();
    form->DirectoryListBox1->OpenDirectory(folder);
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    const double t2 = Milliseconds();
    entries = SendMessageW(form->DirectoryListBox1->Handle(), LB_GETCOUNT, 0, 0);
    if (found == 0 || form->Edit1->Text() != form->DirectoryListBox1->Directory()) {
      std::fprintf(stderr, "chooser_bench: %ls was not opened\n", folder.c_str());
      return 1;
    }
    form->DirectoryListBox1->OpenDirectory(start);
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    Drain();
    if (round < 0) continue;  // warming up
    enumerate.push_back(t1 - t0);
    open.push_back(t2 - t1);
  }
  std::printf("entries %zu\nenumerate %.2f\nopen %.2f\n", entries, Median(enumerate), Median(open));
  return 0;
}

int DriveTypes() {
  const DWORD present = GetLogicalDrives();
  for (wchar_t letter = L'a'; letter <= L'z'; ++letter) {
    if (!(present & (1u << (letter - L'a')))) continue;
    const wchar_t root[] = {letter, L':', L'\\', L'\0'};
    GetDriveTypeW(root);
  }
  return 0;
}

int DriveBox() {
  ui::TApplication application(GetModuleHandleW(nullptr));
  TBenchForm* form = nullptr;
  application.CreateForm(form);
  form->Show();
  Drain();
  // Dropped down, the box has read every drive.
  const HWND box = form->DriveComboBox1->Handle();
  SendMessageW(box, CB_SHOWDROPDOWN, TRUE, 0);
  Drain();
  SendMessageW(box, CB_SHOWDROPDOWN, FALSE, 0);
  const LRESULT drives = SendMessageW(box, CB_GETCOUNT, 0, 0);
  std::printf("drives %ld\n", static_cast<long>(drives));
  return drives > 0 ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"open" && argc == 4) return Open(argv[2], _wtoi(argv[3]));
  if (mode == L"drivetypes") return DriveTypes();
  if (mode == L"drivebox") return DriveBox();
  std::fprintf(stderr, "usage: chooser_bench open FOLDER ROUNDS | drivetypes | drivebox\n");
  return 2;
}
