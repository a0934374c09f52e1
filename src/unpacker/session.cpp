/*
 * Finds out whether the process token is elevated by asking ntdll directly.
 */
#include "session.h"

#include <windows.h>
#include <winternl.h>

#include <win/handle.h>

// Asked of ntdll, as advapi32 is not imported.
extern "C" NTSTATUS NTAPI NtOpenProcessToken(HANDLE, ACCESS_MASK, PHANDLE);
extern "C" NTSTATUS NTAPI NtQueryInformationToken(HANDLE, TOKEN_INFORMATION_CLASS, PVOID, ULONG, PULONG);

namespace unpacker {

bool RunsElevated() {
  HANDLE token;
  // A token that cannot be opened or queried counts as not elevated, so false may also mean that
  // the system did not tell.
  if (!NT_SUCCESS(NtOpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))) return false;
  const win::KernelHandle owned(token);
  TOKEN_ELEVATION elevation{};
  ULONG size = 0;
  return NT_SUCCESS(NtQueryInformationToken(token, TokenElevation, &elevation, sizeof elevation, &size)) &&
         elevation.TokenIsElevated;
}

}  // namespace unpacker
