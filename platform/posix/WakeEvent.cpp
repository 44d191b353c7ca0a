#include "platform/WakeEvent.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/SystemError.h"

namespace marlovent::platform {

WakeEvent::WakeEvent() : FNative(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (FNative < 0) throw SystemError("eventfd", errno);
}

WakeEvent::~WakeEvent() {
  ::close(FNative);
}

void WakeEvent::Signal() {
  const std::uint64_t One = 1;
  // A full counter already wakes the poller, so a failed write loses nothing.
  [[maybe_unused]] const auto Written = ::write(FNative, &One, sizeof One);
}

void WakeEvent::Clear() {
  std::uint64_t Count = 0;
  [[maybe_unused]] const auto Read = ::read(FNative, &Count, sizeof Count);
}

}  // namespace marlovent::platform
