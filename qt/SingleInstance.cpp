#include "qt/SingleInstance.h"

#include <exception>
#include <utility>

#include "qt/HandOverMessage.h"
#include "qt/MeetingPoint.h"

namespace marlovent::qt {

namespace {

// A program that is closing answers HandOverEnding, and one that ends while a start talks to
// it closes the connection without an answer; either has stopped listening by then, so the
// next try takes the point. A few tries that end so without the point becoming free mean a
// program that drops the message (another version of it), which counts as no answer.
constexpr int Tries = 5;

}  // namespace

TSingleProgram::TSingleProgram(const std::string& MeetingPoint) {
  if (!MeetingPoint.empty()) FPoint = std::make_unique<TMeetingPoint>(MeetingPoint);
}

TSingleProgram::~TSingleProgram() = default;

TSingleProgram::TStart TSingleProgram::Start(const std::vector<std::string>& Files,
                                             std::chrono::milliseconds Limit) {
  FProblem.clear();
  if (!FPoint) {
    FProblem = "no runtime folder for the meeting point";
    return TStart::Alone;
  }
  std::string Message;
  try {
    Message = EncodeHandOver(Files);
  } catch (const std::exception& Error) {
    FProblem = Error.what();
    return TStart::Alone;
  }
  const auto Deadline = TMeetingPoint::TClock::now() + Limit;
  for (int Try = 0; Try < Tries; ++Try) {
    switch (FPoint->Reach(Deadline, FProblem)) {
      case TMeetingPoint::TReach::Taken:
        return TStart::First;
      case TMeetingPoint::TReach::Unusable:
        return TStart::Alone;
      case TMeetingPoint::TReach::Busy:
        if (FProblem.empty()) FProblem = "the running program takes no connection";
        return TStart::NoAnswer;
      case TMeetingPoint::TReach::Connected:
        break;
    }
    switch (FPoint->Exchange(Message, Deadline)) {
      case TMeetingPoint::TReply::Taken:
        return TStart::HandedOver;
      case TMeetingPoint::TReply::TimedOut:
        FProblem = "the running program does not answer";
        return TStart::NoAnswer;
      case TMeetingPoint::TReply::Ending:
      case TMeetingPoint::TReply::Closed:
        break;
    }
    if (TMeetingPoint::TClock::now() >= Deadline) break;
  }
  FProblem = "the running program does not take the files";
  return TStart::NoAnswer;
}

void TSingleProgram::OnHandOver(THandler Handler) {
  const bool First = !FHandler;
  FHandler = std::move(Handler);
  if (First && FPoint)
    FPoint->Serve([this](std::vector<std::string> Files) { return Answer(std::move(Files)); });
}

void TSingleProgram::Close() {
  if (FPoint) FPoint->Close();
}

char TSingleProgram::Answer(std::vector<std::string> Files) {
  bool Taken = false;
  try {
    Taken = FHandler(std::move(Files));
  } catch (...) {
    // A handler that fails takes nothing; the later start then runs on its own.
  }
  if (Taken) return HandOverTaken;
  // Closing: a later start becomes the session's program itself.
  FPoint->Close();
  return HandOverEnding;
}

}  // namespace marlovent::qt
