#include "interruption.h"

#include <windows.h>

#include <atomic>

#include "failure.h"
#include "messages.h"

namespace unpacker::win32::interruption {

namespace {

std::atomic<bool> requested{false};
std::atomic<bool> finished{false};
HANDLE settled = nullptr;  // set while nothing needs tidying

BOOL WINAPI Handler(DWORD) {
  if (finished) return FALSE;  // nothing left to stop: end as usual
  RequestAndWait();
  return TRUE;
}

}  // namespace

void Install() {
  settled = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  SetConsoleCtrlHandler(Handler, TRUE);
}

void Request() { requested = true; }

void RequestAndWait() {
  requested = true;
  WaitForSingleObject(settled, 10000);
}

void ThrowIfRequested() {
  if (requested) throw Failure(Failure::Kind::Interrupted, kInterrupted);
}

void Finished() { finished = true; }

Writing::Writing() {
  // Reset before looking, so that a handler that asks after the look waits for the tidying.
  ResetEvent(settled);
  if (requested) {
    SetEvent(settled);
    ThrowIfRequested();
  }
}

Writing::~Writing() { SetEvent(settled); }

}  // namespace unpacker::win32::interruption
