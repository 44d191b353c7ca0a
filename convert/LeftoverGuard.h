// TLeftoverGuard: no partial output file and no process of a run stays behind, also when the
// program is killed from outside while the encoder writes (SIGKILL, a lost X display, on
// Windows `taskkill /F`: the program gets no chance to clean up).
//
// A small guard program runs beside the program for its whole life and hears, through a
// pipe, which output a run is writing, which process runs the encoder, and when that output
// has been dealt with. When its input ends while an output is still being written, the
// program has gone: the guard ends what is left of the encoder's process group (on POSIX the
// encoder's own children survive it; on Windows the job object has ended them), waits for
// the program's children to end (they hold the file open), and undoes the run's output as
// the program itself does after a failed run: the output removed when the run created or
// changed it, an earlier file moved aside put back.
//
// The program side is TLeftoverGuard (the interface thread's, but Running may come from the
// encoder's worker; the messages are sent under a lock); the guard's side is
// RunLeftoverGuard, the guard program's whole work. Where the guard program is missing or
// cannot start, the guard is inactive and every call does nothing.
#pragma once

#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "convert/RunOutput.h"

namespace marlovent {

namespace platform {
class HelperProcess;
}

// The guard program's name, without the system's ".exe"; it sits beside the program.
inline constexpr const char* LeftoverGuardName = "marlovent-guard";

// Where the guard program is: beside the program (a build, the Windows packages), else in
// the private folder of an installed program, "<prefix>/libexec/marlovent/". AppDir ends with
// a separator.
std::string LeftoverGuardPath(const std::string& AppDir);

class TLeftoverGuard {
 public:
  TLeftoverGuard();  // inactive
  // Starts the guard program at GuardPath for this process; inactive when it cannot.
  explicit TLeftoverGuard(const std::string& GuardPath);
  ~TLeftoverGuard();
  TLeftoverGuard(TLeftoverGuard&&) noexcept;
  TLeftoverGuard& operator=(TLeftoverGuard&&) noexcept;

  bool Active() const;
  // A run is about to write Output's file.
  void Watching(const TRunOutput& Output);
  // The encoder of the watched run runs as process ProcessId (on POSIX its group's id too).
  void Running(unsigned long ProcessId);
  // The run's output has been kept or removed by the program.
  void Settled();

 private:
  void Send(const std::string& Message);
  mutable std::mutex FMutex;  // guards FHelper: Running comes from the encoder's worker
  std::unique_ptr<platform::HelperProcess> FHelper;
};

// The messages, one per line: "watch\t<stamp>\t<aside>\t<path>", "running\t<process id>"
// and "settled". A stamp is
// "-" for no file, else its fields separated by blanks; the aside name is "-" for none, else
// "+" and the name.
std::string WatchMessage(const TRunOutput& Output);
// The output a "watch" message names; nothing for any other line.
std::optional<TRunOutput> ParseWatchMessage(const std::string& Line);

// The guard program: reads the messages of program ProgramId from Input until its end. When
// the last watch was not settled, ends the encoder's process group and waits (at most WaitMs
// for each) for it and the program's children to end, then undoes the run's output
// (TRunOutput::Undo). Returns true when that changed anything.
bool RunLeftoverGuard(std::istream& Input, unsigned long ProgramId, int WaitMs);

}  // namespace marlovent
