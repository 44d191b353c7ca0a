// The system's side of the single program (SingleInstance.h): the place where the programs of
// one user and desktop session meet, and the one connection a later start makes there.
//
// Linux: a local socket (Qt's QLocalServer) named marlovent-UID-DISPLAY in the user's runtime
// folder ($XDG_RUNTIME_DIR; without one, a folder of the user's own in the temporary folder).
// DISPLAY is $WAYLAND_DISPLAY, else $DISPLAY without its screen number. A lock file beside it
// makes "connect, else take the point" one step among the starts, so a socket left by a killed
// program (it refuses connections) is removed and taken over, and never a live one.
// Windows: the named pipe \\.\pipe\marlovent-SID-SESSION (the user's SID, the session's id);
// creating its first instance is the step, and a pipe dies with its program.
// Both add "-NAME" when the environment variable MARLOVENT_INSTANCE is NAME: programs started
// with another NAME are of another session (the tests give each test its own).
//
// SessionMeetingPoint (SingleInstance.h) gives the name; the implementations are in
// posix/MeetingPoint.cpp and win32/MeetingPoint.cpp, what both share in MeetingPoint.cpp.
//
// One TMeetingPoint per TSingleProgram, on the interface thread: either it connected to the
// running program (Exchange), or it took the point and, once Serve is called, answers each
// later start from the event loop; a start whose message is not whole within a few seconds is
// dropped. Close stops listening; the point goes with the object.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace marlovent::qt {

// Text as a part of a meeting point's name: letters, digits, "." and "-" stay; anything else
// becomes "_".
std::string MeetingPointPart(const std::string& Text);

class TMeetingPoint {
 public:
  using TClock = std::chrono::steady_clock;
  enum class TReach {
    Connected,  // a program listens there: Exchange with it
    Taken,      // none did: this one listens now
    Busy,       // a program is there but did not take the connection in time
    Unusable,   // neither connecting nor listening works (the reason in Problem)
  };
  enum class TReply { Taken, Ending, Closed, TimedOut };
  // Answers a later start's files with HandOverTaken or HandOverEnding (HandOverMessage.h).
  using TAnswer = std::function<char(std::vector<std::string> Files)>;

  explicit TMeetingPoint(const std::string& Name);
  ~TMeetingPoint();
  TMeetingPoint(const TMeetingPoint&) = delete;
  TMeetingPoint& operator=(const TMeetingPoint&) = delete;

  TReach Reach(TClock::time_point Deadline, std::string& Problem);
  // After Connected: sends Message and waits for the answer. Closed: the program went away
  // or dropped the connection without one. The connection is closed afterwards.
  TReply Exchange(const std::string& Message, TClock::time_point Deadline);
  // After Taken: answers later starts with Answer from now on, those that waited first.
  void Serve(TAnswer Answer);
  // Stops listening; connections already accepted are answered still.
  void Close();

 private:
  struct TSystem;
  std::unique_ptr<TSystem> FSystem;
};

// Whole milliseconds from now until Deadline, for the systems' waits: 0 once it has passed.
int MsLeft(TMeetingPoint::TClock::time_point Deadline);

}  // namespace marlovent::qt
