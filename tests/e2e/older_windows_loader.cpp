// The start of setup.exe as on a Windows without SetDefaultDllDirectories (Vista, 7 without its
// update), for the planting test: the search restricted the way left there, then a DLL the program
// loads itself (mpr) loaded as the program loads it.
//
// Writes to the file named by LOADER_REPORT "mpr=<the path of the DLL loaded>", empty when none was.
#include <windows.h>

#include <win/handle.h>
#include <win/system.h>

#include <string>

namespace {

std::wstring PathOf(HMODULE module) { return module ? win::ModuleFileName(module) : L""; }

}  // namespace

int wmain() {
  win::RestrictDllSearch(nullptr);
  const win::LibraryHandle mpr(win::LoadSystemDll(L"mpr.dll", false));
  const std::string report = "mpr=" + win::Utf8(PathOf(mpr.get())) + "\n";

  wchar_t file[MAX_PATH] = L"";
  if (!GetEnvironmentVariableW(L"LOADER_REPORT", file, MAX_PATH)) return 1;
  const win::FileHandle out(CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  return out && WriteFile(out.get(), report.data(), static_cast<DWORD>(report.size()), &written, nullptr) ? 0 : 1;
}
