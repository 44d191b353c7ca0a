// TLeftoverGuard: no partial output file stays behind, also when the program is killed
// from outside while the encoder writes one (on Windows, `taskkill /F`: the program gets no
// chance to clean up, and the job object ends the encoder with it).
//
// A small guard program runs beside the program for its whole life and hears, through a
// pipe, which output a run is writing and when that output has been dealt with. When its
// input ends while an output is still being written, the program has gone: the guard waits
// for the program's children to end (they hold the file open) and removes the output when
// the run created or changed it, as the program itself does after a failed run.
//
// The program side is TLeftoverGuard (interface thread only); the guard's side is
// RunLeftoverGuard, the guard program's whole work. Where the system needs no guard (POSIX,
// whose children die with the program and whose termination signals the program catches)
// or the guard program is missing, the guard is inactive and every call does nothing.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "convert/RunOutput.h"

namespace marlovent {

namespace platform {
class HelperProcess;
}

// The guard program's name, without the system's ".exe"; it sits beside the program.
inline constexpr const char* LeftoverGuardName = "marlovent-guard";

class TLeftoverGuard {
 public:
  TLeftoverGuard();  // inactive
  // Starts the guard program at GuardPath for this process; inactive when it cannot.
  explicit TLeftoverGuard(const std::string& GuardPath);
  ~TLeftoverGuard();
  TLeftoverGuard(TLeftoverGuard&&) noexcept;
  TLeftoverGuard& operator=(TLeftoverGuard&&) noexcept;

  bool Active() const { return FHelper != nullptr; }
  // A run is about to write Output's file.
  void Watching(const TRunOutput& Output);
  // The run's output has been kept or removed by the program.
  void Settled();

 private:
  void Send(const std::string& Message);
  std::unique_ptr<platform::HelperProcess> FHelper;
};

// The messages, one per line: "watch\t<stamp>\t<aside>\t<path>" and "settled". A stamp is
// "-" for no file, else its fields separated by blanks; the aside name is "-" for none, else
// "+" and the name.
std::string WatchMessage(const TRunOutput& Output);
// The output a "watch" message names; nothing for any other line.
std::optional<TRunOutput> ParseWatchMessage(const std::string& Line);

// The guard program: reads the messages of program ProgramId from Input until its end. When
// the last watch was not settled, waits (at most WaitMs) for the program's children to end
// and undoes the run's output (TRunOutput::Undo). Returns true when that changed anything.
bool RunLeftoverGuard(std::istream& Input, unsigned long ProgramId, int WaitMs);

}  // namespace marlovent
