// A marker DLL for the planting test: copied beside setup.exe and into its working directory under
// the names of DLLs the program loads. Loaded by anyone, it leaves "<its own path>.loaded" holding
// the loading program's path, and then lets the load go on.
#include <windows.h>

#include <win/handle.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, void*) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t marker[MAX_PATH + 8] = L"", program[MAX_PATH] = L"";
  const DWORD length = GetModuleFileNameW(self, marker, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return TRUE;  // the test's folders are short
  lstrcpyW(marker + length, L".loaded");
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  const win::FileHandle file(
      CreateFileW(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (file) WriteFile(file.get(), program, static_cast<DWORD>(lstrlenW(program) * sizeof(wchar_t)), &written, nullptr);
  return TRUE;
}
