// One program per user and desktop session. The first start of Marlovent in a session listens
// at the session's meeting point; a later start hands the files named on its command line to
// it, which queues them and comes to the front, and ends at once. So files opened one by one
// from the file manager land in one queue, and two programs never convert into one folder at
// the same time.
//
// The meeting point (MeetingPoint.h) is a local socket in the user's runtime folder on Linux,
// a named pipe on Windows; its name holds the user and the desktop session. A socket left by
// a killed program is taken over. Whoever finds no program there takes the point; when two
// start at once, exactly one of them does, the other hands its files to it.
//
// A start that reaches a program that does not answer within the limit (hung) ends with
// NoAnswer rather than opening a second window: the hung program may wake up and convert, and
// two programs are what this prevents. A start that cannot use the meeting point at all (no
// runtime folder, a name too long for a socket) runs on its own, as before.
//
// TSingleProgram is made, used and destroyed on the interface thread while the application
// object exists; the hand-over handler runs there, from the event loop. Start blocks.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace marlovent::qt {

class TMeetingPoint;

class TSingleProgram {
 public:
  enum class TStart {
    First,       // no program of the session ran: this one listens now
    HandedOver,  // the running program took the files: this start ends
    NoAnswer,    // a program runs but did not answer within the limit
    Alone,       // the meeting point cannot be used: this one runs on its own
  };
  // Answers a later start's hand-over with its files: true when they were taken, false when
  // the program is closing and takes no more (the later start then becomes the first).
  using THandler = std::function<bool(std::vector<std::string> Files)>;

  // MeetingPoint: SessionMeetingPoint(), or a name of the test's; empty runs alone.
  explicit TSingleProgram(const std::string& MeetingPoint);
  ~TSingleProgram();
  TSingleProgram(const TSingleProgram&) = delete;
  TSingleProgram& operator=(const TSingleProgram&) = delete;

  // Hands Files (absolute paths) to the session's running program or, when none runs, takes
  // the meeting point. Gives up after Limit.
  TStart Start(const std::vector<std::string>& Files, std::chrono::milliseconds Limit);
  // Once First: Handler answers each later start. Until it is set, a later start waits.
  void OnHandOver(THandler Handler);
  // Stops listening: a later start becomes the session's program itself. Also when it goes.
  void Close();
  // What went wrong, for NoAnswer and Alone; else empty.
  const std::string& Problem() const { return FProblem; }

 private:
  char Answer(std::vector<std::string> Files);

  std::unique_ptr<TMeetingPoint> FPoint;
  THandler FHandler;
  std::string FProblem;
};

// The meeting point of this user's programs in this desktop session (see MeetingPoint.h);
// empty when there is none to use.
std::string SessionMeetingPoint();

}  // namespace marlovent::qt
