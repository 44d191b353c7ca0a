#include "platform/ChildRun.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/CommandLine.h"
#include "platform/posix/ChildProcess.h"
#include "platform/posix/FileDescriptor.h"

namespace marlovent::platform {

namespace {

constexpr std::size_t InitialBufferSize = 1024;
// A large pipe lets a fast child write a lot before the worker has to wake; at most half
// the core's cache, which then holds the pipe and the read buffer together: with a 1 MiB
// pipe, a flood written 1 MiB at a time took the worker a quarter longer than with this.
constexpr int OutputPipeSize = 1 << 19;
// Without a pidfd the child's end is looked for this often.
constexpr int FallbackPollMs = 10;

}  // namespace

struct ChildRun::Impl {
  std::optional<ChildProcess> Child;
  UniqueFd Output;
  // Its write end is kept and never written: a child that reads its input waits.
  UniqueFd Input;
  std::vector<char> Buffer =
      std::vector<char>(InitialBufferSize, '\0');  // grows to the most bytes that waited at once
  bool PipeOpen = true;
};

ChildRun::ChildRun(const std::string& CommandLine) : FImpl(std::make_unique<Impl>()) {
  Pipe Output = MakePipe();
  Pipe Input = MakePipe();
  ::fcntl(Output.Write.Get(), F_SETPIPE_SZ, OutputPipeSize);  // a smaller pipe also works
  ::fcntl(Output.Read.Get(), F_SETFL, O_NONBLOCK);

  const std::vector<std::string> Arguments = SplitCommandLine(CommandLine);
  try {
    FImpl->Child.emplace(
        ChildProcess::Spawn(Arguments, Input.Read.Get(), Output.Write.Get(), Output.Write.Get()));
  } catch (const SystemError& Error) {
    throw ChildStartError("start " + CommandLine, Error.Errno());
  }
  // The child holds its own copies; the pipe ends once every writer has gone.
  FImpl->Output = std::move(Output.Read);
  FImpl->Input = std::move(Input.Write);
}

ChildRun::ChildRun(ChildRun&&) noexcept = default;
ChildRun::~ChildRun() = default;  // a child still unreaped goes to the reaper with its ChildProcess

unsigned long ChildRun::ProcessId() const {
  return static_cast<unsigned long>(FImpl->Child->Pid());
}

std::optional<ChildEnd> ChildRun::Ended() const {
  return FImpl->Child->Ended();
}

std::string_view ChildRun::Read() {
  const int Fd = FImpl->Output.Get();
  std::vector<char>& Buffer = FImpl->Buffer;
  const std::size_t Waiting = BytesWaiting(Fd);
  if (Waiting == 0) return {};
  if (Waiting > Buffer.size()) Buffer.resize(Waiting);
  ssize_t Count;
  do {
    Count = ::read(Fd, Buffer.data(), Buffer.size());
  } while (Count < 0 && errno == EINTR);
  if (Count <= 0) return {};
  return {Buffer.data(), static_cast<std::size_t>(Count)};
}

void ChildRun::Wait(WakeEvent& Wake, int TimeoutMs) {
  const int Fd = FImpl->Output.Get();
  const int ExitFd = FImpl->Child->ExitFd();
  pollfd Fds[3] = {
      {FImpl->PipeOpen ? Fd : -1, POLLIN, 0}, {ExitFd, POLLIN, 0}, {Wake.Native(), POLLIN, 0}};
  if (ExitFd < 0 && (TimeoutMs < 0 || TimeoutMs > FallbackPollMs)) TimeoutMs = FallbackPollMs;
  if (::poll(Fds, 3, TimeoutMs) < 0) {
    if (errno == EINTR) return;  // the next cycle looks again
    throw SystemError("poll", errno);
  }
  if ((Fds[0].revents & (POLLHUP | POLLERR)) != 0 && BytesWaiting(Fd) == 0)
    FImpl->PipeOpen = false;  // every writer has gone: polling the pipe again would spin
  if (Fds[2].revents != 0) Wake.Clear();
}

void ChildRun::KillTree() {
  FImpl->Child->KillGroup();
}

ChildEnd ChildRun::Reap() {
  return FImpl->Child->Reap();
}

void ChildRun::Abandon() {
  FImpl->Child->Abandon(std::move(FImpl->Output));
}

}  // namespace marlovent::platform
