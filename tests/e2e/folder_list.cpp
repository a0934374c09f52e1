// The folder list on a file system that refuses to list a folder in batches (some network
// redirectors and file system drivers), in a program of its own: this program's import of the
// batch call is pointed at one that refuses, with each code such a file system answers, and the
// list still shows every subfolder. Wine's file systems all take the batches.
#include <ui/application.h>
#include <ui/directory_list_box.h>
#include <ui/form.h>
#include <win/folder_removal.h>
#include <win/handle.h>
#include <win/system.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

class TFormD : public ui::TForm {
 public:
  explicit TFormD(ui::TApplication& application) : TForm(application) {
    BindField(L"DirectoryListBox1", DirectoryListBox1);
    LoadLayout(L"TFORMD");
  }
  ui::TDirectoryListBox* DirectoryListBox1 = nullptr;
};

TFormD* FormD = nullptr;

using GetInformation = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, void*, DWORD);

// This program's slot for kernel32's GetFileInformationByHandleEx in its import table.
GetInformation* ImportSlot() {
  const auto base = reinterpret_cast<const char*>(GetModuleHandleW(nullptr));
  const auto& nt = *reinterpret_cast<const IMAGE_NT_HEADERS*>(
      base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
    if (lstrcmpiA(base + d->Name, "kernel32.dll") != 0) continue;
    auto names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
    auto slots = reinterpret_cast<IMAGE_THUNK_DATA*>(const_cast<char*>(base) + d->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto& byName = *reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName.Name), "GetFileInformationByHandleEx") == 0)
        return reinterpret_cast<GetInformation*>(&slots->u1.Function);
    }
  }
  return nullptr;
}

// While it lives, the program's GetFileInformationByHandleEx refuses the directory classes with
// `code`, as a file system that does not have them does; other classes go to the system.
class RefusedBatches {
 public:
  explicit RefusedBatches(DWORD code) : slot_(ImportSlot()) {
    refusal = code;
    refused = 0;
    if (slot_) original = Swap(Refuse);
  }
  ~RefusedBatches() {
    if (slot_) Swap(original);
  }
  RefusedBatches(const RefusedBatches&) = delete;
  RefusedBatches& operator=(const RefusedBatches&) = delete;

  bool Installed() const { return slot_ != nullptr; }
  static inline int refused = 0;  // requests refused so far

 private:
  GetInformation Swap(GetInformation to) {
    DWORD protection = 0;
    VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &protection);
    const GetInformation from = *slot_;
    *slot_ = to;
    VirtualProtect(slot_, sizeof *slot_, protection, &protection);
    return from;
  }
  static BOOL WINAPI Refuse(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, void* buffer, DWORD size) {
    if (kind != FileIdBothDirectoryRestartInfo && kind != FileIdBothDirectoryInfo)
      return original(file, kind, buffer, size);
    ++refused;
    SetLastError(refusal);
    return FALSE;
  }

  static inline GetInformation original = nullptr;
  static inline DWORD refusal = 0;
  GetInformation* slot_;
};

const std::wstring kRoot = L"C:\\e2e-folder-list";

// The folder list's entries, as its list box holds them, for a list opened in `folder`.
std::vector<std::wstring> EntriesShownIn(const std::wstring& folder) {
  EXPECT_TRUE(SetCurrentDirectoryW(folder.c_str()));
  ui::TApplication application(GetModuleHandleW(nullptr));
  application.CreateForm(FormD);
  FormD->Show();
  const HWND list = FormD->DirectoryListBox1->Handle();
  std::vector<std::wstring> entries;
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    std::wstring text(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)), L'\0');
    SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
    entries.push_back(text);
  }
  SetCurrentDirectoryW(L"C:\\");
  return entries;
}

TEST(FolderList, ListsEveryFolderWhereTheFileSystemRefusesBatches) {
  win::RemoveTree(kRoot);
  const std::wstring folder = kRoot + L"\\Hry";
  for (const std::wstring& made :
       {kRoot, folder, folder + L"\\Alfa", folder + L"\\beta", folder + L"\\\u010cesk\u00e9 hry"})
    ASSERT_TRUE(CreateDirectoryW(made.c_str(), nullptr)) << win::Utf8(made);
  ASSERT_TRUE(win::FileHandle(CreateFileW((folder + L"\\soubor.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr)));

  // As the batches list it: the path down to the folder, then its three subfolders.
  const std::vector<std::wstring> batches = EntriesShownIn(folder);
  ASSERT_GE(batches.size(), 3u);
  EXPECT_EQ(std::vector<std::wstring>(batches.end() - 3, batches.end()),
            (std::vector<std::wstring>{L"Alfa", L"beta", L"\u010cesk\u00e9 hry"}));

  // The codes a file system answers for a class it does not have: invalid parameter (an unknown
  // class), not supported, invalid function (a request its driver does not take).
  for (const DWORD code : {ERROR_INVALID_PARAMETER, ERROR_NOT_SUPPORTED, ERROR_INVALID_FUNCTION}) {
    SCOPED_TRACE(win::Utf8(win::SystemErrorText(code)));
    const RefusedBatches refusing(code);
    ASSERT_TRUE(refusing.Installed()) << "the program imports no GetFileInformationByHandleEx";
    EXPECT_EQ(EntriesShownIn(folder), batches);
    EXPECT_GT(RefusedBatches::refused, 0) << "the list never asked for batches";
  }
  win::RemoveTree(kRoot);
}

}  // namespace
