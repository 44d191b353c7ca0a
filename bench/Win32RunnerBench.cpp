// The runner's benchmark on Windows (run under Wine by scripts/bench-win): the worker's CPU
// for a silent child, and the throughput of a 200 MB flood of lines against the same
// writer's output thrown away by cmd.exe. Prints its figures.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>

#include "bench/BenchRun.h"
#include "platform/CommandLine.h"
#include "runner/CommandRunner.h"

namespace {

using marlovent::TCommandRunner;
using marlovent::TOutputType;
using marlovent::bench::Clock;
using marlovent::bench::RunToEnd;
using marlovent::bench::SecondsSince;

// FILETIME holds a 64-bit count of 100-nanosecond units split into two 32-bit halves; joining them
// and dividing by 1e4 gives milliseconds, so 25,000 units come out as 2.5 ms.
double Milliseconds(const FILETIME& Time) {
  return static_cast<double>((static_cast<unsigned long long>(Time.dwHighDateTime) << 32) |
                             Time.dwLowDateTime) /
         1e4;
}

void IdleCost() {
  TCommandRunner R;
  double CpuMs = 0;
  R.CommandLine = marlovent::platform::JoinCommandLine({MARLOVENT_BENCHCHILD, "s", "10000"});
  // RunToEnd runs this just before the run ends, on the runner's worker, so GetCurrentThread names
  // the worker and the kernel and user times are its totals up to that moment.
  RunToEnd(R, [&] {
    FILETIME Created, Exited, Kernel, User;
    ::GetThreadTimes(::GetCurrentThread(), &Created, &Exited, &Kernel, &User);
    CpuMs = Milliseconds(Kernel) + Milliseconds(User);
  });
  std::printf("2. idle: a child silent for 10 s, no time-out\n");
  std::printf("   worker CPU %.2f ms (target < 10 ms)\n", CpuMs);
}

void Throughput() {
  constexpr long Lines = 5'000'000;
  constexpr long Length = 40;
  const std::string Write = marlovent::platform::JoinCommandLine(
      {MARLOVENT_BENCHCHILD, "lines", std::to_string(Lines), std::to_string(Length)});
  TCommandRunner R;
  long Counted = 0;
  R.OnNewLine = [&](TCommandRunner&, const std::string&, TOutputType Type) {
    if (Type == TOutputType::otEntireLine) ++Counted;
  };
  std::printf("1. throughput: 200 MB of 40-byte lines in 1 MiB writes, kept and counted\n");
  // R and Counted carry over from round to round, so Counted is cleared before each run of R.
  for (int Round = 0; Round < 3; ++Round) {
    // A fresh runner each round starts the same writer under cmd.exe with its output sent to NUL;
    // this baseline includes cmd.exe's own start-up.
    TCommandRunner Shell;
    Shell.CommandLine = "cmd.exe /c \"" + Write + " >NUL\"";
    auto Start = Clock::now();
    RunToEnd(Shell);
    const double Alone = SecondsSince(Start);
    Counted = 0;
    R.CommandLine = Write;
    Start = Clock::now();
    RunToEnd(R);
    const double Runner = SecondsSince(Start);
    // A ratio above 1 means the runner took longer than the writer alone; only a count that
    // differs from Lines is flagged.
    std::printf("   runner %.3f s, writer into NUL %.3f s: ratio %.2fx%s\n", Runner, Alone,
                Runner / Alone, Counted == Lines ? "" : "  LINES MISSING!");
  }
}

}  // namespace

int main(int Argc, char** Argv) {
  const std::string Only = Argc > 1 ? Argv[1] : "";
  // With no argument both parts run, throughput first; any other argument runs neither.
  if (Only.empty() || Only == "throughput") Throughput();
  if (Only.empty() || Only == "idle") IdleCost();
  return 0;
}
