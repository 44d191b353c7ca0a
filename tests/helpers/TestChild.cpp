// The test suite's child program. It carries out its arguments in order, one step each:
//   w TEXT      write TEXT in one write (escapes: \r \n \0 \t \\ \xHH)
//   drain       wait until the reader has taken everything written so far, so that the
//               next write reaches it in a read of its own
//   s MS        sleep MS milliseconds
//   x CODE      exit with CODE
//   k SIGNAL    kill itself with SIGNAL
//   ignterm     ignore SIGTERM
//   grandchild  start a grandchild that sleeps for a minute; print "grandchild PID"
//   fds         print the open descriptors, one line: "fds 0 1 2"
//   burst N     write N bytes of 63-letter lines in one write
//   lines N L   write N lines of L bytes each (L - 1 letters and LF) in large writes
//   stamps N MS write N lines "NANOSECONDS" of CLOCK_MONOTONIC, MS milliseconds apart
//   stdin       read standard input until its end; print "stdin ended"
//   pid         print "pid PID" of this process
//   usr1        print "usr1 PID" and wait until SIGUSR1 arrives (blocked before the line is
//               written, so a signal sent any time after the line is never missed)
// Only on Windows:
//   cmdline     print the command line as the system gave it (GetCommandLineW, in UTF-8)
//               and exit: what follows it is only text
//   handles H.. set the event of each handle number H, if this process has such a handle
// It exits with 0 after the last step. On Windows k, ignterm, fds and usr1 are not there.
#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

#ifdef _WIN32
void WriteAll(const char* Data, std::size_t Count) {
  const HANDLE Out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  while (Count > 0) {
    DWORD Written = 0;
    if (!::WriteFile(Out, Data, static_cast<DWORD>(Count), &Written, nullptr)) std::exit(99);
    Data += Written;
    Count -= Written;
  }
}
#else
void WriteAll(const char* Data, std::size_t Count) {
  while (Count > 0) {
    const ssize_t Written = ::write(1, Data, Count);
    if (Written < 0) std::_Exit(99);
    Data += Written;
    Count -= static_cast<std::size_t>(Written);
  }
}
#endif

void WriteAll(const std::string& S) {
  WriteAll(S.data(), S.size());
}

std::string Unescape(const char* Text) {
  std::string Out;
  for (const char* P = Text; *P != '\0'; ++P) {
    if (*P != '\\' || P[1] == '\0') {
      Out.push_back(*P);
      continue;
    }
    ++P;
    switch (*P) {
      case 'r':
        Out.push_back('\r');
        break;
      case 'n':
        Out.push_back('\n');
        break;
      case '0':
        Out.push_back('\0');
        break;
      case 't':
        Out.push_back('\t');
        break;
      case 'x': {
        const char Hex[3] = {P[1], P[2], '\0'};
        Out.push_back(static_cast<char>(std::strtol(Hex, nullptr, 16)));
        P += 2;
        break;
      }
      default:
        Out.push_back(*P);
    }
  }
  return Out;
}

#ifdef _WIN32
void SleepMs(long Ms) {
  ::Sleep(static_cast<DWORD>(Ms));
}

std::string Utf8(const wchar_t* Text) {
  const int Length = ::WideCharToMultiByte(CP_UTF8, 0, Text, -1, nullptr, 0, nullptr, nullptr);
  std::string Narrow(static_cast<std::size_t>(Length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, Text, -1, Narrow.data(), Length, nullptr, nullptr);
  Narrow.pop_back();
  return Narrow;
}

// A copy of this program that sleeps for a minute, started as the runner starts children.
unsigned long StartGrandchild() {
  wchar_t Self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, Self, MAX_PATH);
  std::wstring Line = L"\"" + std::wstring(Self) + L"\" s 60000";
  STARTUPINFOW Startup{};
  Startup.cb = sizeof Startup;
  PROCESS_INFORMATION Started{};
  if (!::CreateProcessW(nullptr, Line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &Startup, &Started))
    std::exit(97);
  ::CloseHandle(Started.hThread);
  ::CloseHandle(Started.hProcess);
  return Started.dwProcessId;
}

long long MonotonicNs() {
  LARGE_INTEGER Count;
  LARGE_INTEGER Frequency;
  ::QueryPerformanceCounter(&Count);
  ::QueryPerformanceFrequency(&Frequency);
  return static_cast<long long>(static_cast<double>(Count.QuadPart) * 1e9 /
                                static_cast<double>(Frequency.QuadPart));
}

// A named pipe's writer cannot see what its reader has not taken yet: a pause long
// enough for the reader to wake stands in.
void Drain() {
  SleepMs(250);
}
#else
void SleepMs(long Ms) {
  timespec Delay{Ms / 1000, (Ms % 1000) * 1000000L};
  while (nanosleep(&Delay, &Delay) != 0) {
  }
}

// Standard output is the runner's pipe: FIONREAD on its write end tells what the reader
// has not taken yet. The reader wakes within microseconds, so a short pause between looks
// costs nothing.
void Drain() {
  int Waiting = 0;
  while (::ioctl(1, FIONREAD, &Waiting) == 0 && Waiting > 0) SleepMs(1);
}

void WaitForUsr1() {
  sigset_t Usr1;
  sigemptyset(&Usr1);
  sigaddset(&Usr1, SIGUSR1);
  ::pthread_sigmask(SIG_BLOCK, &Usr1, nullptr);
  WriteAll("usr1 " + std::to_string(::getpid()) + "\n");
  int Received = 0;
  while (::sigwait(&Usr1, &Received) != 0) {
  }
}

long long MonotonicNs() {
  timespec Now{};
  clock_gettime(CLOCK_MONOTONIC, &Now);
  return Now.tv_sec * 1000000000LL + Now.tv_nsec;
}

void ListDescriptors() {
  std::string Line = "fds";
  DIR* Dir = opendir("/proc/self/fd");
  const int Own = dirfd(Dir);
  // One thread, one directory stream.
  while (const dirent* Entry = readdir(Dir)) {  // NOLINT(concurrency-mt-unsafe)
    if (Entry->d_name[0] == '.' || std::atoi(Entry->d_name) == Own) continue;
    Line += ' ';
    Line += Entry->d_name;
  }
  closedir(Dir);
  WriteAll(Line + "\n");
}
#endif

void Lines(long Count, long Length) {
  std::string Line(static_cast<std::size_t>(Length - 1), 'a');
  Line.push_back('\n');
  std::string Block;
  const long PerBlock = std::max(1L, (1L << 20) / Length);
  for (long I = 0; I < PerBlock; ++I) Block += Line;
  for (long Done = 0; Done < Count; Done += PerBlock) {
    const long Now = std::min(PerBlock, Count - Done);
    WriteAll(Block.data(), static_cast<std::size_t>(Now * Length));
  }
}

void Stamps(long Count, long Ms) {
  for (long I = 0; I < Count; ++I) {
    WriteAll(std::to_string(MonotonicNs()) + "\n");
    SleepMs(Ms);
  }
}

}  // namespace

int main(int Argc, char** Argv) {
  for (int I = 1; I < Argc; ++I) {
    const std::string Step = Argv[I];
    const char* Value = I + 1 < Argc ? Argv[I + 1] : "";
    if (Step == "w") {
      WriteAll(Unescape(Value));
      ++I;
    } else if (Step == "drain") {
      Drain();
    } else if (Step == "s") {
      SleepMs(std::atol(Value));
      ++I;
    } else if (Step == "x") {
      return std::atoi(Value);
#ifndef _WIN32
    } else if (Step == "usr1") {
      WaitForUsr1();
    } else if (Step == "k") {
      ::kill(::getpid(), std::atoi(Value));
      SleepMs(1000);
      ++I;
    } else if (Step == "ignterm") {
      ::signal(SIGTERM, SIG_IGN);
    } else if (Step == "grandchild") {
      const pid_t Pid = ::fork();
      if (Pid == 0) {
        SleepMs(60000);
        _exit(0);
      }
      WriteAll("grandchild " + std::to_string(Pid) + "\n");
    } else if (Step == "fds") {
      ListDescriptors();
#endif
    } else if (Step == "burst") {
      const long Count = std::atol(Value);
      std::string Data;
      for (long J = 0; J < Count; ++J)
        Data.push_back(J % 64 == 63 ? '\n' : static_cast<char>('a' + J % 26));
      WriteAll(Data);
      ++I;
    } else if (Step == "lines") {
      Lines(std::atol(Value), I + 2 < Argc ? std::atol(Argv[I + 2]) : 40);
      I += 2;
    } else if (Step == "stamps") {
      Stamps(std::atol(Value), I + 2 < Argc ? std::atol(Argv[I + 2]) : 10);
      I += 2;
#ifdef _WIN32
    } else if (Step == "grandchild") {
      WriteAll("grandchild " + std::to_string(StartGrandchild()) + "\n");
    } else if (Step == "pid") {
      WriteAll("pid " + std::to_string(::GetCurrentProcessId()) + "\n");
    } else if (Step == "stdin") {
      char Byte;
      DWORD Count = 0;
      while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &Byte, 1, &Count, nullptr) && Count > 0) {
      }
      WriteAll("stdin ended\n");
    } else if (Step == "cmdline") {
      WriteAll(Utf8(::GetCommandLineW()) + "\n");
      return 0;
    } else if (Step == "handles") {
      for (++I; I < Argc; ++I)
        ::SetEvent(reinterpret_cast<HANDLE>(std::strtoull(Argv[I], nullptr, 10)));
#else
    } else if (Step == "pid") {
      WriteAll("pid " + std::to_string(::getpid()) + "\n");
    } else if (Step == "stdin") {
      char Byte;
      while (::read(0, &Byte, 1) > 0) {
      }
      WriteAll("stdin ended\n");
#endif
    } else {
      std::fprintf(stderr, "unknown step %s\n", Step.c_str());
      return 98;
    }
  }
  return 0;
}
