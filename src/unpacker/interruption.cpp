#include "interruption.h"

#include <windows.h>

#include <atomic>

#include "failure.h"
#include "messages.h"

namespace unpacker::win32::interruption {

namespace {

// Once the files move into place a stop is no longer taken: one state decides which came first.
enum State { kRunning, kRequested, kPlacing };
std::atomic<int> state{kRunning};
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

bool Request() {
  int expected = kRunning;
  return state.compare_exchange_strong(expected, kRequested) || expected == kRequested;
}

void RequestAndWait() {
  Request();
  WaitForSingleObject(settled, 10000);
}

void ThrowIfRequested() {
  if (state == kRequested) throw Failure(Failure::Kind::Interrupted, kInterrupted);
}

void Placing() {
  int expected = kRunning;
  if (!state.compare_exchange_strong(expected, kPlacing)) ThrowIfRequested();
}

void Finished() { finished = true; }

Writing::Writing() {
  // Reset before looking, so that a handler that asks after the look waits for the tidying.
  ResetEvent(settled);
  if (state == kRequested) {
    SetEvent(settled);
    ThrowIfRequested();
  }
}

Writing::~Writing() { SetEvent(settled); }

}  // namespace unpacker::win32::interruption
