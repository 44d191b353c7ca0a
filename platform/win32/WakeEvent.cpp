/*
 * Wraps a Windows manual-reset event that starts unsignalled: Signal sets it and it stays set,
 * waking every waiter, until Clear.
 */
#include "platform/WakeEvent.h"

#include <windows.h>

#include "platform/SystemError.h"

namespace marlovent::platform {

WakeEvent::WakeEvent() : FNative(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  if (FNative == nullptr) throw SystemError("CreateEventW", static_cast<int>(::GetLastError()));
}

WakeEvent::~WakeEvent() {
  ::CloseHandle(FNative);
}

void WakeEvent::Signal() {
  ::SetEvent(FNative);
}

void WakeEvent::Clear() {
  ::ResetEvent(FNative);
}

}  // namespace marlovent::platform
