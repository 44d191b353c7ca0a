// Figures of the console command runner: throughput and memory on a flood of short lines
// written 4 KiB, 64 KiB and 1 MiB at a time (against wc -l on the same CPUs), the worker's
// cost while a child is silent, and the delay from a child's write to OnNewLine (beside
// that of a bare read loop). Prints each figure with its target.
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "bench/BenchRun.h"
#include "platform/CommandLine.h"
#include "platform/posix/ChildProcess.h"
#include "platform/posix/FileDescriptor.h"
#include "runner/CommandRunner.h"

namespace {

using marlovent::TCommandRunner;
using marlovent::TOutputType;
using marlovent::bench::Clock;
using marlovent::bench::RunToEnd;
using marlovent::bench::SecondsSince;

constexpr const char* Generator = MARLOVENT_BENCHCHILD;
constexpr const char* Writer = MARLOVENT_BENCHWRITER;

// A /proc/self/status field in KiB.
long StatusKiB(const std::string& Field) {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  while (std::getline(Status, Line))
    if (Line.rfind(Field + ":", 0) == 0) return std::stol(Line.substr(Field.size() + 1));
  return -1;
}

void ResetPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

double TimeShell(const std::string& Script) {
  const auto Start = Clock::now();
  auto Child = marlovent::platform::ChildProcess::Spawn({"sh", "-c", Script}, 0, 1, 2);
  Child.Reap();
  return SecondsSince(Start);
}

// Where the benchmark's threads and children may run. The spawn thread, which starts every
// child, lives from the first run on, so a placement is applied to every thread of the
// process; threads and children started later inherit it.
class TPlacement {
 public:
  // All CPUs the benchmark was allowed at its start.
  static TPlacement Free() { return TPlacement(AllowedAtStart()); }
  // The first of them only.
  static TPlacement OneCpu() {
    const cpu_set_t All = AllowedAtStart();
    cpu_set_t One;
    CPU_ZERO(&One);
    for (int Cpu = 0; Cpu < CPU_SETSIZE; ++Cpu)
      if (CPU_ISSET(Cpu, &All)) {
        CPU_SET(Cpu, &One);
        break;
      }
    return TPlacement(One);
  }

  void Apply() const {
    for (const auto& Task : std::filesystem::directory_iterator("/proc/self/task"))
      ::sched_setaffinity(static_cast<pid_t>(std::stol(Task.path().filename().string())),
                          sizeof FCpus, &FCpus);
  }

 private:
  explicit TPlacement(const cpu_set_t& Cpus) : FCpus(Cpus) {}
  static cpu_set_t AllowedAtStart() {
    static const cpu_set_t Allowed = [] {
      cpu_set_t Cpus;
      CPU_ZERO(&Cpus);
      ::sched_getaffinity(0, sizeof Cpus, &Cpus);
      return Cpus;
    }();
    return Allowed;
  }

  cpu_set_t FCpus;
};

struct TRounds {
  std::vector<double> Runner;  // seconds, each round
  std::vector<double> Shell;   // the same writer into wc -l, in the same placement
};

struct TWriterFigures {
  TRounds OneCpu;
  TRounds Free;
  double PeakRatio = 0;
  bool Complete = true;
};

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

// The runner that every round uses, as the program runs its children one after another
// through the same runner; it keeps every line and counts the complete ones.
struct TFloodRunner {
  TCommandRunner R;
  long Counted = 0;  // only the worker touches it until OnTerminated, which RunToEnd waits for
  long BaselineKiB = StatusKiB("VmRSS");  // the process before the runner kept anything

  TFloodRunner() {
    R.OnNewLine = [this](TCommandRunner&, const std::string&, TOutputType Type) {
      if (Type == TOutputType::otEntireLine) ++Counted;
    };
  }
};

// One round of one writer in one placement: into wc -l, then into the runner. The peak
// memory counts all the runner holds, also what its Lines keep from earlier rounds.
void MeasureRound(TFloodRunner& Flood, const std::string& Write, long Lines, long Length,
                  const TPlacement& Placement, TRounds& Rounds, TWriterFigures& Figures) {
  Placement.Apply();
  Rounds.Shell.push_back(TimeShell(Write + " | wc -l >/dev/null"));
  Flood.Counted = 0;
  ResetPeakMemory();
  Flood.R.CommandLine = Write;
  const auto Start = Clock::now();
  RunToEnd(Flood.R);
  Rounds.Runner.push_back(SecondsSince(Start));
  const double PeakMiB = static_cast<double>(StatusKiB("VmHWM") - Flood.BaselineKiB) / 1024.0;
  const double OutputMiB = static_cast<double>(Lines * Length) / 1048576.0;
  Figures.PeakRatio = std::max(Figures.PeakRatio, PeakMiB / OutputMiB);
  if (Flood.Counted != Lines || Flood.R.Lines.Count() != Lines) Figures.Complete = false;
}

TWriterFigures MeasureWriter(TFloodRunner& Flood, long WriteSize, long Lines, long Length,
                             int Rounds) {
  const std::string Write = marlovent::platform::JoinCommandLine(
      {Writer, std::to_string(WriteSize), std::to_string(Lines), std::to_string(Length)});
  const TPlacement OneCpu = TPlacement::OneCpu();
  const TPlacement Free = TPlacement::Free();
  TWriterFigures Figures;
  // The placements take turns, so that whatever else the machine does falls on both.
  for (int Round = 0; Round < Rounds; ++Round) {
    MeasureRound(Flood, Write, Lines, Length, OneCpu, Figures.OneCpu, Figures);
    MeasureRound(Flood, Write, Lines, Length, Free, Figures.Free, Figures);
  }
  Free.Apply();
  return Figures;
}

void PrintRounds(const char* Placement, const TRounds& Rounds) {
  const double Runner = Median(Rounds.Runner);
  const double Shell = Median(Rounds.Shell);
  const double Ratio = Runner / Shell;
  std::printf("     %-7s runner %.3f s, wc -l %.3f s: ratio %.2fx%s\n", Placement, Runner, Shell,
              Ratio, Ratio <= 2.5 ? "" : "  OVER THE TARGET");
  std::printf("             rounds: runner");
  for (const double Seconds : Rounds.Runner) std::printf(" %.3f", Seconds);
  std::printf(", wc -l");
  for (const double Seconds : Rounds.Shell) std::printf(" %.3f", Seconds);
  std::printf("\n");
}

// The runner against the same writer piped into wc -l, both with the same CPUs, in two
// placements. On a virtual machine a pipe between two CPUs is several times slower than
// on one (the reader's wake-up crosses to the other virtual CPU), and where the scheduler
// puts a writer and its reader changes from one run to the next: unpinned, wc -l alone
// takes anywhere from 0.04 to 0.3 s. So each comparison holds the placement fixed for both
// sides:
//   one CPU: the bench, its runner's worker, the children and wc -l all on the first CPU;
//            the steadiest figure, and the harder one, since wc -l is then at its fastest;
//   free:    everything on all CPUs, as the program runs for real.
// The target, at most 2.5x, holds for both ratios of each writer. Each is the median of
// its rounds; the placements alternate round by round.
void Throughput() {
  constexpr long Lines = 5'000'000;
  constexpr long Length = 40;
  constexpr int Rounds = 7;
  std::printf(
      "3. throughput: 200 MB of 40-byte lines, each kept in Lines and counted by OnNewLine;\n"
      "   against the same writer | wc -l on the same CPUs, median of %d rounds, one runner\n"
      "   for all of them; target: both ratios <= 2.5x, peak memory <= 1.5x the output\n",
      Rounds);
  TFloodRunner Flood;
  for (const long WriteSize : {4096L, 65536L, 1048576L}) {
    const TWriterFigures F = MeasureWriter(Flood, WriteSize, Lines, Length, Rounds);
    std::printf("   %4ld KiB writes: peak memory %.2fx the output%s%s\n", WriteSize / 1024,
                F.PeakRatio, F.PeakRatio <= 1.5 ? "" : "  OVER THE TARGET",
                F.Complete ? "" : "  LINES MISSING!");
    PrintRounds("one CPU", F.OneCpu);
    PrintRounds("free", F.Free);
  }
}

void IdleCost() {
  TCommandRunner R;
  rusage Usage{};
  R.CommandLine = marlovent::platform::JoinCommandLine({Generator, "s", "10000"});
  RunToEnd(R, [&] { ::getrusage(RUSAGE_THREAD, &Usage); });
  const double CpuMs = static_cast<double>(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) * 1e3 +
                       static_cast<double>(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e3;
  std::printf("1. idle: a child silent for 10 s, no time-out\n");
  std::printf("   worker CPU %.2f ms (target < 10 ms), wake-ups %ld (target < 10)\n", CpuMs,
              Usage.ru_nvcsw + Usage.ru_nivcsw);
}

// Microseconds from the stamp at the start of Line (CLOCK_MONOTONIC nanoseconds) to now.
double MicrosecondsSinceStamp(const std::string& Line) {
  timespec Now{};
  clock_gettime(CLOCK_MONOTONIC, &Now);
  return static_cast<double>(Now.tv_sec * 1000000000LL + Now.tv_nsec - std::stoll(Line)) / 1e3;
}

struct TDelays {
  double P50 = 0;
  double P99 = 0;
  double Max = 0;
};

TDelays Summarize(std::vector<double> Delays) {
  std::sort(Delays.begin(), Delays.end());
  const auto At = [&](double Q) {
    return Delays[static_cast<std::size_t>(Q * static_cast<double>(Delays.size() - 1))];
  };
  return {At(0.5), At(0.99), Delays.back()};
}

// The stamped lines of the child's COMMAND through the runner to OnNewLine.
TDelays RunnerDelays(const std::vector<std::string>& Command) {
  TCommandRunner R;
  std::vector<double> Delays;  // the worker's until the run has ended
  Delays.reserve(600);
  R.OnNewLine = [&](TCommandRunner&, const std::string& Line, TOutputType Type) {
    if (Type == TOutputType::otEntireLine) Delays.push_back(MicrosecondsSinceStamp(Line));
  };
  R.CommandLine = marlovent::platform::JoinCommandLine(Command);
  RunToEnd(R);
  return Summarize(std::move(Delays));
}

// The same child read by the barest loop there is (poll, read, cut at LF): what the
// machine itself takes from a child's write to a waiting reader.
TDelays BareDelays(const std::vector<std::string>& Command) {
  marlovent::platform::Pipe Output = marlovent::platform::MakePipe();
  auto Child = marlovent::platform::ChildProcess::Spawn(Command, 0, Output.Write.Get(), 2);
  Output.Write = {};
  std::vector<double> Delays;
  std::string Line;
  char Buffer[4096];
  while (true) {
    pollfd Wait{Output.Read.Get(), POLLIN, 0};
    ::poll(&Wait, 1, -1);
    const ssize_t Count = ::read(Output.Read.Get(), Buffer, sizeof Buffer);
    if (Count <= 0) break;
    for (ssize_t I = 0; I < Count; ++I) {
      if (Buffer[I] != '\n') {
        Line += Buffer[I];
        continue;
      }
      Delays.push_back(MicrosecondsSinceStamp(Line));
      Line.clear();
    }
  }
  Child.Reap();
  return Summarize(std::move(Delays));
}

// Rounds of the runner and of the bare loop, taking turns. On a virtual machine the time
// from a write to a waiting reader has a tail of its own: a virtual CPU that the host
// pauses holds the reader up by 10 to 50 ms now and then, in the bare loop as much as in
// the runner, and a few such pauses in one round are its p99. The median round shows the
// runner; the bare loop beside it shows the machine.
void Latency() {
  constexpr int Rounds = 5;
  const std::vector<std::string> Command = {Generator, "stamps", "500", "10"};
  std::printf("2. latency: a stamped line every 10 ms for 5 s (500 lines), %d rounds\n", Rounds);
  std::vector<double> RunnerP99;
  std::vector<double> BareP99;
  for (int Round = 0; Round < Rounds; ++Round) {
    const TDelays Runner = RunnerDelays(Command);
    const TDelays Bare = BareDelays(Command);
    std::printf(
        "   write to OnNewLine p50 %.0f us, p99 %.0f us, max %.0f us; a bare read loop p50 %.0f "
        "us, p99 %.0f us, max %.0f us\n",
        Runner.P50, Runner.P99, Runner.Max, Bare.P50, Bare.P99, Bare.Max);
    RunnerP99.push_back(Runner.P99);
    BareP99.push_back(Bare.P99);
  }
  const double P99 = Median(RunnerP99);
  std::printf("   median p99: runner %.0f us (target < 1000 us)%s, bare read loop %.0f us\n", P99,
              P99 < 1000 ? "" : "  OVER THE TARGET", Median(BareP99));
}

// Runs of the 200 MB flood written WRITE bytes at a time into one runner, nothing else:
// for a profiler (perf stat, perf record). The first run maps the list's memory, the
// later ones reuse it.
void Flood(long WriteSize, int Runs) {
  TFloodRunner Flood;
  Flood.R.CommandLine =
      marlovent::platform::JoinCommandLine({Writer, std::to_string(WriteSize), "5000000", "40"});
  const auto CpuSeconds = [] {
    rusage Usage{};
    ::getrusage(RUSAGE_SELF, &Usage);
    return static_cast<double>(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
           static_cast<double>(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
  };
  for (int Run = 0; Run < Runs; ++Run) {
    Flood.Counted = 0;
    const double CpuBefore = CpuSeconds();
    const auto Start = Clock::now();
    RunToEnd(Flood.R);
    // The CPU time is the runner's alone (not the writer's), and varies less when other
    // work shares the machine.
    std::printf("runner %.3f s, CPU %.3f s, %ld lines\n", SecondsSince(Start),
                CpuSeconds() - CpuBefore, Flood.Counted);
  }
}

}  // namespace

// With an argument, only that part: throughput, idle or latency; or "flood WRITE [RUNS]".
int main(int Argc, char** Argv) {
  const std::string Only = Argc > 1 ? Argv[1] : "";
  if (Only == "flood" && Argc > 2) {
    Flood(std::stol(Argv[2]), Argc > 3 ? std::stoi(Argv[3]) : 1);
    return 0;
  }
  // The quiet measurements first: right after the floods, which map and free some 4 GB, a
  // latency run of the same process showed a p99 of 5 to 15 ms in two of four runs, and
  // 0.13 to 0.33 ms in a process of its own.
  if (Only.empty() || Only == "idle") IdleCost();
  if (Only.empty() || Only == "latency") Latency();
  if (Only.empty() || Only == "throughput") Throughput();
  return 0;
}
