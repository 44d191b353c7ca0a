#include "convert/LeftoverGuard.h"

#include <istream>
#include <sstream>

#include "platform/CommandLine.h"
#include "platform/HelperProcess.h"

namespace marlovent {

TLeftoverGuard::TLeftoverGuard() = default;

TLeftoverGuard::TLeftoverGuard(const std::string& GuardPath)
    : FHelper(platform::HelperProcess::Start(platform::QuoteAlways(GuardPath) + " " +
                                             std::to_string(platform::CurrentProcessId()))) {}

TLeftoverGuard::~TLeftoverGuard() = default;
TLeftoverGuard::TLeftoverGuard(TLeftoverGuard&&) noexcept = default;
TLeftoverGuard& TLeftoverGuard::operator=(TLeftoverGuard&&) noexcept = default;

void TLeftoverGuard::Watching(const TOutputWatch& Watch) {
  Send(WatchMessage(Watch));
}

void TLeftoverGuard::Settled() {
  Send("settled\n");
}

void TLeftoverGuard::Send(const std::string& Message) {
  // A guard that has gone guards nothing more; the program goes on without it.
  if (FHelper && !FHelper->Send(Message)) FHelper.reset();
}

std::string WatchMessage(const TOutputWatch& Watch) {
  std::string Stamp = "-";
  if (const auto& Before = Watch.Before()) {
    Stamp = std::to_string(Before->Device) + " " + std::to_string(Before->Inode) + " " +
            std::to_string(Before->Size) + " " + std::to_string(Before->ModifiedNs) + " " +
            std::to_string(Before->ChangedNs);
  }
  return "watch\t" + Stamp + "\t" + Watch.Path() + "\n";
}

std::optional<TOutputWatch> ParseWatchMessage(const std::string& Line) {
  const std::string Head = "watch\t";
  if (Line.compare(0, Head.size(), Head) != 0) return std::nullopt;
  const std::size_t Tab = Line.find('\t', Head.size());
  if (Tab == std::string::npos || Tab + 1 >= Line.size()) return std::nullopt;
  const std::string Stamp = Line.substr(Head.size(), Tab - Head.size());
  std::string Path = Line.substr(Tab + 1);
  if (Stamp == "-") return TOutputWatch(std::move(Path), std::nullopt);
  platform::FileStamp Before;
  std::istringstream Fields(Stamp);
  if (!(Fields >> Before.Device >> Before.Inode >> Before.Size >> Before.ModifiedNs >>
        Before.ChangedNs) ||
      !(Fields >> std::ws).eof())
    return std::nullopt;
  return TOutputWatch(std::move(Path), Before);
}

bool RunLeftoverGuard(std::istream& Input, unsigned long ProgramId, int WaitMs) {
  std::optional<TOutputWatch> Open;
  for (std::string Line; std::getline(Input, Line);) {
    if (Line == "settled") {
      Open.reset();
    } else if (auto Watch = ParseWatchMessage(Line)) {
      Open = std::move(Watch);
    }
  }
  // The input has ended: the program has gone.
  if (!Open) return false;
  platform::WaitForChildrenOf(ProgramId, WaitMs);
  return Open->RemoveIfTouched();
}

}  // namespace marlovent
