#include "platform/posix/ChildProcess.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/ChildReaper.h"
#include "platform/FileSystem.h"
#include "platform/posix/Orphan.h"
#include "platform/posix/SpawnThread.h"

extern char** environ;  // NOLINT: the process environment, inherited by every child

namespace marlovent::platform {

UniqueFd OpenPidFd(pid_t Pid) {
#ifdef SYS_pidfd_open
  return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, Pid, 0)));
#else
  (void)Pid;
  return UniqueFd();
#endif
}

namespace {

// With SIGCHLD ignored (a setting a program can inherit) the system reaps children by
// itself and their exit codes are lost; the default disposition keeps them for waitpid.
void KeepChildrenForUs() {
  struct sigaction Current {};
  if (::sigaction(SIGCHLD, nullptr, &Current) != 0) return;
  if (Current.sa_handler != SIG_IGN && (Current.sa_flags & SA_NOCLDWAIT) == 0) return;
  // A handler of the program's own stays; only the automatic reaping goes.
  if (Current.sa_handler == SIG_IGN) Current.sa_handler = SIG_DFL;
  Current.sa_flags &= ~SA_NOCLDWAIT;
  ::sigaction(SIGCHLD, &Current, nullptr);
}

// Everything the new child needs, made before it exists: between its creation and the
// exec it shares this process's memory and may only make system calls.
struct ExecPlan {
  const char* Program;
  char* const* Argv;
  char* const* Envp;
  int Stdin, Stdout, Stderr;
  int ErrorPipe;  // the exec's failure goes here as an errno; closes on a good exec
  pid_t Parent;
  int MaxFd;  // for systems without close_range
};

void MarkCloseOnExecFrom(int First, int MaxFd) {
#if defined(SYS_close_range) && defined(CLOSE_RANGE_CLOEXEC)
  if (::syscall(SYS_close_range, First, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
#endif
  for (int Fd = First; Fd < MaxFd; ++Fd) ::fcntl(Fd, F_SETFD, FD_CLOEXEC);
}

[[noreturn]] void Fail(const ExecPlan& Plan) {
  const int Error = errno;
  [[maybe_unused]] const auto Written = ::write(Plan.ErrorPipe, &Error, sizeof Error);
  ::_exit(127);
}

// The child's side, up to its exec. Only async-signal-safe calls.
[[noreturn]] void BecomeChild(const ExecPlan& Plan) {
  struct sigaction Default {};
  Default.sa_handler = SIG_DFL;
  for (int Signal = 1; Signal < NSIG; ++Signal) ::sigaction(Signal, &Default, nullptr);
  if (::setsid() < 0) Fail(Plan);
  // Killed when the spawn thread goes, which is when the program goes. A parent that went
  // before this was set is gone for good: the child must not start.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) Fail(Plan);
  if (::getppid() != Plan.Parent) ::_exit(127);
  // Out of the way first, so that one standard descriptor never overwrites another's source.
  const int Sources[3] = {::fcntl(Plan.Stdin, F_DUPFD_CLOEXEC, 3),
                          ::fcntl(Plan.Stdout, F_DUPFD_CLOEXEC, 3),
                          ::fcntl(Plan.Stderr, F_DUPFD_CLOEXEC, 3)};
  for (int Target = 0; Target < 3; ++Target)
    if (Sources[Target] < 0 || ::dup2(Sources[Target], Target) < 0) Fail(Plan);
  // Whatever else this process has open, even without close-on-exec, stays here.
  MarkCloseOnExecFrom(3, Plan.MaxFd);
  sigset_t None;
  sigemptyset(&None);
  // The new child has one thread: the process mask is that thread's.
  ::sigprocmask(SIG_SETMASK, &None, nullptr);  // NOLINT(concurrency-mt-unsafe)
  ::execve(Plan.Program, Plan.Argv, Plan.Envp);
  Fail(Plan);
}

// The parent's side: vfork suspends this thread until the child has exec'd or exited.
// Every signal is blocked meanwhile, so no handler of ours runs in the child.
pid_t StartChild(const ExecPlan& Plan) {
  sigset_t All;
  sigset_t Before;
  sigfillset(&All);
  ::pthread_sigmask(SIG_SETMASK, &All, &Before);
  const pid_t Pid = ::vfork();
  if (Pid == 0) BecomeChild(Plan);
  ::pthread_sigmask(SIG_SETMASK, &Before, nullptr);
  return Pid;
}

std::string ProgramPath(const std::string& Name) {
  if (Name.find('/') != std::string::npos) return Name;
  std::string Found = FindOnPath(Name);
  if (Found.empty()) throw SystemError("spawn " + Name, ENOENT);
  return Found;
}

// Starts the child on the calling thread; returns its pid.
pid_t SpawnHere(const std::vector<std::string>& Arguments, int Stdin, int Stdout, int Stderr) {
  const std::string Program = ProgramPath(Arguments[0]);
  std::vector<char*> Argv;
  Argv.reserve(Arguments.size() + 1);
  for (const auto& Argument : Arguments) Argv.push_back(const_cast<char*>(Argument.c_str()));
  Argv.push_back(nullptr);

  Pipe Errors = MakePipe();
  const ExecPlan Plan{Program.c_str(),
                      Argv.data(),
                      environ,
                      Stdin,
                      Stdout,
                      Stderr,
                      Errors.Write.Get(),
                      ::getpid(),
                      static_cast<int>(::sysconf(_SC_OPEN_MAX))};
  KeepChildrenForUs();
  const pid_t Pid = StartChild(Plan);
  if (Pid < 0) throw SystemError("vfork " + Arguments[0], errno);
  Errors.Write.Reset();
  int Error = 0;
  ssize_t Count;
  do {
    Count = ::read(Errors.Read.Get(), &Error, sizeof Error);
  } while (Count < 0 && errno == EINTR);
  if (Count == 0) return Pid;  // the exec closed the pipe: the program runs
  int Status = 0;
  while (::waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
  }
  throw SystemError("exec " + Arguments[0], Count == sizeof Error ? Error : EIO);
}

}  // namespace

ChildEnd ChildEndFromWaitStatus(int Status) {
  if (WIFSIGNALED(Status)) return {0, WTERMSIG(Status)};
  return {WEXITSTATUS(Status), 0};
}

ChildProcess ChildProcess::Spawn(const std::vector<std::string>& Arguments, int Stdin, int Stdout,
                                 int Stderr) {
  if (Arguments.empty()) throw SystemError("spawn: no program", ENOENT);
  pid_t Pid = -1;
  SpawnThread::Instance().Run([&] { Pid = SpawnHere(Arguments, Stdin, Stdout, Stderr); });
  return ChildProcess(Pid, OpenPidFd(Pid));
}

ChildProcess::ChildProcess(ChildProcess&& Other) noexcept
    : FPid(Other.FPid), FExitFd(std::move(Other.FExitFd)), FEnd(Other.FEnd) {
  Other.FPid = -1;
}

ChildProcess::~ChildProcess() {
  if (FPid > 0 && !FEnd) Abandon(UniqueFd());
}

namespace {

// Stands for a child that someone else reaped: it has ended and how is lost.
constexpr ChildEnd LostEnd{0, SIGKILL};

// waitid without reaping or blocking; how the child ended, once it has.
std::optional<ChildEnd> PeekEnd(pid_t Pid) {
  siginfo_t Info{};
  int Result;
  do {
    Result = ::waitid(P_PID, static_cast<id_t>(Pid), &Info, WEXITED | WNOWAIT | WNOHANG);
  } while (Result < 0 && errno == EINTR);
  if (Result < 0) return LostEnd;  // ECHILD
  if (Info.si_pid != Pid) return std::nullopt;
  if (Info.si_code == CLD_EXITED) return ChildEnd{Info.si_status, 0};
  return ChildEnd{0, Info.si_status};
}

}  // namespace

std::optional<ChildEnd> ChildProcess::Ended() const {
  if (FEnd || FPid <= 0) return FEnd;
  return PeekEnd(FPid);
}

ChildEnd ChildProcess::Reap() {
  if (FEnd) return *FEnd;
  int Status = 0;
  pid_t Result;
  do {
    Result = ::waitpid(FPid, &Status, 0);
  } while (Result < 0 && errno == EINTR);
  FEnd = Result == FPid ? ChildEndFromWaitStatus(Status) : LostEnd;
  FExitFd.Reset();
  return *FEnd;
}

void ChildProcess::KillGroup() const {
  // An unreaped child keeps its pid, and with it the group's id, from being reused.
  if (FPid > 0 && !FEnd) ::kill(-FPid, SIGKILL);
}

void ChildProcess::Abandon(UniqueFd Output) {
  if (FPid <= 0 || FEnd) return;
  ChildReaper::Instance().Adopt(Orphan{FPid, std::move(FExitFd), std::move(Output)});
  FPid = -1;
}

}  // namespace marlovent::platform
