// The requests to end the program that come as signals: SIGTERM (a log-out, a shutdown,
// `kill`), SIGINT (Ctrl+C in the terminal that started it) and SIGHUP (that terminal
// closed). Left at their defaults they would kill the program on the spot and leave a
// half-written output file; caught, they end it as a confirmed close does.
//
// Install catches them (but for one the program was started with ignored, as `nohup`
// does with SIGHUP) and returns a descriptor that becomes readable when one has come;
// the interface thread watches it and calls Take, which empties it. The handler only
// writes a byte, so it may run on any thread. Install once per process; the catch lasts
// as long as the process.
#pragma once

namespace marlovent::platform {

class TerminationSignals {
 public:
  // Catches the signals (again, when called again) and returns the descriptor to watch.
  static int Install();
  // Empties the descriptor; true when a signal had come since the last Take.
  static bool Take();
};

}  // namespace marlovent::platform
