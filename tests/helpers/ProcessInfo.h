// What /proc tells the tests about a process, to prove it is theirs before they signal it.
// Linux only.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#ifndef _WIN32
namespace marlovent::testing {

struct TProcessInfo {
  int Parent = -1;
  int Session = -1;
  char State = '?';
};

// The parent, session and state of Pid; Parent and Session are -1 when it is gone.
inline TProcessInfo ProcessInfoOf(int Pid) {
  std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
  std::string Line;
  if (Pid <= 0 || !std::getline(Stat, Line)) return {};
  const auto Close = Line.rfind(')');
  if (Close == std::string::npos) return {};
  std::istringstream Fields(Line.substr(Close + 2));
  TProcessInfo Info;
  int Group = -1;
  Fields >> Info.State >> Info.Parent >> Group >> Info.Session;
  return Info;
}

// Whether a process is gone: no longer there, or a zombie that someone else must reap.
inline bool ProcessGone(int Pid) {
  const TProcessInfo Info = ProcessInfoOf(Pid);
  return Info.Parent < 0 || Info.State == 'Z';
}

// A child that one of our runners started: Pid is a child of Parent (a process we started
// ourselves) and leads a session of its own, as the runner starts every child.
inline bool IsRunnerChildOf(int Pid, int Parent) {
  const TProcessInfo Info = ProcessInfoOf(Pid);
  return Pid > 0 && Parent > 0 && Info.Parent == Parent && Info.Session == Pid;
}

}  // namespace marlovent::testing
#endif
