#include "platform/HelperProcess.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ChildReaper.h"
#include "platform/CommandLine.h"
#include "platform/posix/ChildProcess.h"
#include "platform/posix/FileDescriptor.h"
#include "platform/posix/Orphan.h"

extern char** environ;  // NOLINT: the process environment, inherited by the helper

namespace marlovent::platform {

struct HelperProcess::Impl {
  UniqueFd Input;  // the program's end of the socket pair
};

HelperProcess::HelperProcess(std::unique_ptr<Impl> Own) : FImpl(std::move(Own)) {}
HelperProcess::~HelperProcess() = default;

namespace {

// Owns what posix_spawn needs and frees it however Start returns.
struct SpawnSetup {
  posix_spawn_file_actions_t Actions{};
  posix_spawnattr_t Attributes{};
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&Actions);
    ::posix_spawnattr_init(&Attributes);
  }
  ~SpawnSetup() {
    ::posix_spawnattr_destroy(&Attributes);
    ::posix_spawn_file_actions_destroy(&Actions);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Starts the helper in a session of its own (so that a signal to the program's group, a
// closing terminal or the program's death does not reach it), with Input as its standard
// input and nothing else of the program's open, every signal at its default.
pid_t SpawnDetached(const std::vector<std::string>& Arguments, int Input) {
  SpawnSetup Setup;
  ::posix_spawn_file_actions_adddup2(&Setup.Actions, Input, STDIN_FILENO);
  ::posix_spawn_file_actions_addclosefrom_np(&Setup.Actions, STDERR_FILENO + 1);
  sigset_t Signals;
  ::sigemptyset(&Signals);
  ::posix_spawnattr_setsigmask(&Setup.Attributes, &Signals);
  ::sigfillset(&Signals);
  ::posix_spawnattr_setsigdefault(&Setup.Attributes, &Signals);
  ::posix_spawnattr_setflags(&Setup.Attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> Argv;
  for (const std::string& Argument : Arguments) Argv.push_back(const_cast<char*>(Argument.c_str()));
  Argv.push_back(nullptr);
  pid_t Pid = -1;
  if (::posix_spawn(&Pid, Argv[0], &Setup.Actions, &Setup.Attributes, Argv.data(), environ) != 0)
    return -1;
  return Pid;
}

}  // namespace

std::unique_ptr<HelperProcess> HelperProcess::Start(const std::string& CommandLine) {
  const std::vector<std::string> Arguments = SplitCommandLine(CommandLine);
  if (Arguments.empty() || ::access(Arguments[0].c_str(), X_OK) != 0) return nullptr;
  // A socket rather than a pipe: a write to a helper that has gone fails instead of raising
  // SIGPIPE (MSG_NOSIGNAL).
  int Ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Ends) != 0) return nullptr;
  UniqueFd Ours(Ends[0]);
  const UniqueFd Theirs(Ends[1]);
  const pid_t Pid = SpawnDetached(Arguments, Theirs.Get());
  if (Pid <= 0) return nullptr;
  // The helper usually outlives the program; when it ends first, the reaper reaps it.
  ChildReaper::Instance().Adopt(Orphan{Pid, OpenPidFd(Pid), UniqueFd()});
  ::shutdown(Ours.Get(), SHUT_RD);  // the helper never answers
  auto Own = std::make_unique<Impl>();
  Own->Input = std::move(Ours);
  return std::make_unique<HelperProcess>(std::move(Own));
}

bool HelperProcess::Send(std::string_view Text) {
  while (!Text.empty()) {
    const ssize_t Written = ::send(FImpl->Input.Get(), Text.data(), Text.size(), MSG_NOSIGNAL);
    if (Written < 0 && errno == EINTR) continue;
    if (Written <= 0) return false;
    Text.remove_prefix(static_cast<std::size_t>(Written));
  }
  return true;
}

unsigned long CurrentProcessId() {
  return static_cast<unsigned long>(::getpid());
}

// The children of a program that has gone belong to init now: nothing to find by parent.
// What the program's runs left is found by its process group (EndProcessGroup).
void WaitForChildrenOf(unsigned long, int) {}

namespace {

// The live processes (not zombies) of process group Group in session Group: a group that a
// spawned child leads from its own session. The session check keeps a recycled id of some
// other group out.
std::vector<pid_t> MembersOfGroup(pid_t Group) {
  std::vector<pid_t> Members;
  DIR* Proc = ::opendir("/proc");
  if (Proc == nullptr) return Members;
  while (const dirent* Entry = ::readdir(Proc)) {
    char* End = nullptr;
    const long Pid = std::strtol(Entry->d_name, &End, 10);
    if (Pid <= 0 || *End != '\0') continue;
    std::ifstream Stat("/proc/" + std::string(Entry->d_name) + "/stat");
    std::string Line;
    if (!std::getline(Stat, Line)) continue;
    // "pid (name) state ppid pgrp session ...": the name may hold blanks and parentheses.
    const std::size_t NameEnd = Line.rfind(')');
    if (NameEnd == std::string::npos) continue;
    char State = 0;
    long Parent = 0, ProcessGroup = 0, Session = 0;
    if (std::sscanf(Line.c_str() + NameEnd + 1, " %c %ld %ld %ld", &State, &Parent, &ProcessGroup,
                    &Session) != 4)
      continue;
    if (ProcessGroup == Group && Session == Group && State != 'Z' && State != 'X')
      Members.push_back(static_cast<pid_t>(Pid));
  }
  ::closedir(Proc);
  return Members;
}

}  // namespace

void EndProcessGroup(unsigned long Group, int TimeoutMs) {
  const auto Id = static_cast<pid_t>(Group);
  if (Id <= 1) return;
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  for (;;) {
    const std::vector<pid_t> Members = MembersOfGroup(Id);
    if (Members.empty()) return;
    ::kill(-Id, SIGKILL);
    // Each member's end, waited for through its pidfd: the killed still hold the output open
    // until the system has closed their files.
    std::vector<UniqueFd> Ends;
    std::vector<pollfd> Fds;
    for (const pid_t Member : Members) {
      UniqueFd End = OpenPidFd(Member);
      if (!End.Valid()) continue;
      Fds.push_back(pollfd{End.Get(), POLLIN, 0});
      Ends.push_back(std::move(End));
    }
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          Deadline - std::chrono::steady_clock::now())
                          .count();
    if (Left <= 0) return;
    // Without pidfds a short pause stands in; the group is looked at again either way.
    if (Fds.empty()) {
      ::poll(nullptr, 0, static_cast<int>(std::min<long long>(Left, 10)));
      continue;
    }
    for (pollfd& Fd : Fds) {
      const auto Now = std::chrono::steady_clock::now();
      const auto Wait = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Now);
      if (Wait.count() <= 0) return;
      ::poll(&Fd, 1, static_cast<int>(Wait.count()));
    }
  }
}

}  // namespace marlovent::platform
