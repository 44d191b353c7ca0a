// TTestBuses: D-Bus buses of the test's own, each a dbus-daemon it starts, with the test suite's
// desktop services on them (helpers/DesktopServices.cpp): a session bus, and a second bus that
// stands in for the system bus. While it lives, DBUS_SESSION_BUS_ADDRESS and
// DBUS_SYSTEM_BUS_ADDRESS name them, so the window in this process and every program the test
// starts talk to them; a bus left out is named by an address where no bus is. Its end stops
// the daemons and the services (processes it started) and puts the old addresses back.
// POSIX only; the interface thread, between runs (it changes the environment).
#pragma once

#include <QProcess>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/helpers/TempDir.h"

namespace marlovent::testing {

class TTestBuses {
 public:
  struct TSetUp {
    bool SystemBus = true;
    bool SessionBus = true;
    // What the services offer: "login1", "login1-silent", "screensaver", "notifications".
    std::vector<std::string> Services = {"login1", "screensaver", "notifications"};
  };
  explicit TTestBuses(const TSetUp& SetUp);
  ~TTestBuses();
  TTestBuses(const TTestBuses&) = delete;
  TTestBuses& operator=(const TTestBuses&) = delete;

  // One line of the services' log, split at its tabs: its kind first, then its fields.
  using TEvent = std::vector<std::string>;
  // Everything the services have heard so far; only the events of Kind when it is given.
  std::vector<TEvent> Events(const std::string& Kind = {}) const;
  // Serves the event loop until Count events of Kind have been heard, or Limit passes.
  bool WaitFor(const std::string& Kind, std::size_t Count = 1,
               std::chrono::milliseconds Limit = std::chrono::seconds(10)) const;

  // Stops the system bus's or the session bus's daemon where it is (SIGSTOP): a bus that has
  // hung. It goes on again at the end.
  void Freeze(bool System);

  // Where no bus is: the address of the buses that the set-up leaves out.
  static const char* const NoBus;

 private:
  // Starts a dbus-daemon of the test's own at the socket Name in the test's folder; returns
  // its address.
  std::string StartBus(std::unique_ptr<QProcess>& Daemon, const std::string& Name);

  TTempDir FFolder{"buses"};
  std::string FLog;
  std::unique_ptr<QProcess> FSystem, FSession, FServices;
  std::string FOldSystem, FOldSession;
  std::vector<QProcess*> FFrozen;
};

// Whether the process Pid ("self" for this one) holds the open file Name, as /proc/PID/fd
// shows it ("pipe:[1234]").
bool HoldsFile(const std::string& Pid, const std::string& Name);

}  // namespace marlovent::testing
