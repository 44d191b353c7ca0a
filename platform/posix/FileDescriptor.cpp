/*
 * Ownership moves and closing for UniqueFd, close-on-exec pipe creation and a FIONREAD byte count.
 */
#include "platform/posix/FileDescriptor.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace marlovent::platform {

UniqueFd& UniqueFd::operator=(UniqueFd&& Other) noexcept {
  // Without this check a self-move would close its own descriptor.
  if (this != &Other) {
    Reset();
    FFd = Other.Release();
  }
  return *this;
}

int UniqueFd::Release() {
  const int Fd = FFd;
  FFd = -1;
  return Fd;
}

void UniqueFd::Reset() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
}

Pipe MakePipe() {
  int Fds[2];
  if (::pipe2(Fds, O_CLOEXEC) != 0) throw SystemError("pipe2", errno);
  return Pipe{UniqueFd(Fds[0]), UniqueFd(Fds[1])};
}

std::size_t BytesWaiting(int Fd) {
  int Count = 0;
  // Any ioctl failure or negative count is reported as 0.
  if (::ioctl(Fd, FIONREAD, &Count) != 0 || Count < 0) return 0;
  return static_cast<std::size_t>(Count);
}

}  // namespace marlovent::platform
