/*
 * Implements both ends of the leftover guard's line protocol. On the program side, the guard
 * helper is started and sent watch, running and settled lines through Send; after the first failed
 * send, Send drops the helper for good. On the guard side, each line is split at tabs, its paths
 * are unescaped, and the TRunOutput of the last unsettled watch is kept. When the input ends, the
 * guard stops the encoder's group, waits for the program's children and calls Undo. WatchMessage
 * and ParseWatchMessage must stay inverse, and escaping keeps every tab and line feed out of a
 * field.
 */
#include "convert/LeftoverGuard.h"

#include <istream>
#include <sstream>
#include <vector>

#include "platform/CommandLine.h"
#include "platform/FileSystem.h"
#include "platform/HelperProcess.h"
#include "platform/Paths.h"

namespace marlovent {

std::string LeftoverGuardPath(const std::string& AppDir) {
  const std::string Name = platform::ExecutableName(LeftoverGuardName);
  const std::string Beside = AppDir + Name;
  // Only existence is tested, and the copy beside the program wins when both exist.
  if (platform::StampOf(Beside)) return Beside;
  return AppDir + "../libexec/marlovent/" + Name;
}

TLeftoverGuard::TLeftoverGuard() = default;

// The guard gets this process's id as its one argument; Active reports whether Start left a helper
// in FHelper.
TLeftoverGuard::TLeftoverGuard(const std::string& GuardPath)
    : FHelper(platform::HelperProcess::Start(platform::QuoteAlways(GuardPath) + " " +
                                             std::to_string(platform::CurrentProcessId()))) {}

TLeftoverGuard::~TLeftoverGuard() = default;

TLeftoverGuard::TLeftoverGuard(TLeftoverGuard&& Other) noexcept {
  // Only the source is locked, since the object being built is not yet visible to another thread.
  const std::lock_guard Lock(Other.FMutex);
  FHelper = std::move(Other.FHelper);
}

TLeftoverGuard& TLeftoverGuard::operator=(TLeftoverGuard&& Other) noexcept {
  if (this != &Other) {
    // scoped_lock takes both mutexes without deadlock, even when two threads move in opposite
    // directions.
    const std::scoped_lock Lock(FMutex, Other.FMutex);
    FHelper = std::move(Other.FHelper);
  }
  return *this;
}

bool TLeftoverGuard::Active() const {
  const std::lock_guard Lock(FMutex);
  return FHelper != nullptr;
}

void TLeftoverGuard::Watching(const TRunOutput& Output) {
  Send(WatchMessage(Output));
}

void TLeftoverGuard::Running(unsigned long ProcessId) {
  Send("running\t" + std::to_string(ProcessId) + "\n");
}

void TLeftoverGuard::Settled() {
  Send("settled\n");
}

void TLeftoverGuard::Send(const std::string& Message) {
  // A guard that has gone guards nothing more; the program goes on without it.
  const std::lock_guard Lock(FMutex);
  // A failed send resets FHelper, so every later call, and Active, sees an inactive guard.
  if (FHelper && !FHelper->Send(Message)) FHelper.reset();
}

namespace {

// A path may hold any byte but NUL, tabs and line feeds too: those, and the escape itself, are
// written as "\\t", "\\n" and "\\\\", so that a field never holds a raw tab or line feed.
std::string Escaped(const std::string& Text) {
  std::string Out;
  for (const char C : Text) {
    // The escape character itself is doubled, so a path holding a backslash followed by "t" comes
    // back as those two characters, not as a tab.
    if (C == '\\') {
      Out += "\\\\";
    } else if (C == '\t') {
      Out += "\\t";
    } else if (C == '\n') {
      Out += "\\n";
    } else {
      Out += C;
    }
  }
  return Out;
}

std::optional<std::string> Unescaped(const std::string& Text) {
  std::string Out;
  for (std::size_t At = 0; At < Text.size(); ++At) {
    if (Text[At] != '\\') {
      Out += Text[At];
      continue;
    }
    // A backslash at the very end, or one before any character other than a backslash, "t" or "n",
    // makes the whole field invalid.
    if (++At == Text.size()) return std::nullopt;
    const char Next = Text[At];
    if (Next != '\\' && Next != 't' && Next != 'n') return std::nullopt;
    Out += Next == 't' ? '\t' : Next == 'n' ? '\n' : '\\';
  }
  return Out;
}

std::string StampField(const std::optional<platform::FileStamp>& Stamp) {
  // "-" records that no file was there before the run.
  if (!Stamp) return "-";
  return std::to_string(Stamp->Device) + " " + std::to_string(Stamp->Inode) + " " +
         std::to_string(Stamp->Size) + " " + std::to_string(Stamp->ModifiedNs) + " " +
         std::to_string(Stamp->ChangedNs);
}

// Nothing inside when the field is "-"; nothing at all when it is no stamp.
std::optional<std::optional<platform::FileStamp>> ParseStamp(const std::string& Field) {
  if (Field == "-") return std::optional<platform::FileStamp>();
  platform::FileStamp Stamp;
  std::istringstream Fields(Field);
  // Exactly five numbers separated by whitespace, with only whitespace after them; a sixth token
  // or a non-number rejects the field.
  if (!(Fields >> Stamp.Device >> Stamp.Inode >> Stamp.Size >> Stamp.ModifiedNs >>
        Stamp.ChangedNs) ||
      !(Fields >> std::ws).eof())
    return std::nullopt;
  return std::optional<platform::FileStamp>(Stamp);
}

std::vector<std::string> Fields(const std::string& Line) {
  std::vector<std::string> Result;
  std::size_t From = 0;
  // Every tab splits, so empty fields are kept and N tabs give N+1 fields; a line without tabs is
  // a single field.
  for (std::size_t Tab = Line.find('\t'); Tab != std::string::npos; Tab = Line.find('\t', From)) {
    Result.push_back(Line.substr(From, Tab - From));
    From = Tab + 1;
  }
  Result.push_back(Line.substr(From));
  return Result;
}

// A process id of the "running" message; 0 for anything else.
unsigned long ParseProcessId(const std::string& Field) {
  // Only plain digits are accepted, so a sign, a blank or an empty field gives 0, which the guard
  // reads as no encoder.
  if (Field.empty() || Field.find_first_not_of("0123456789") != std::string::npos ||
      Field.size() > 10)
    return 0;
  return std::stoul(Field);
}

}  // namespace

std::string WatchMessage(const TRunOutput& Output) {
  // The "+" marks a present aside name, so an aside literally named "-" is sent as "+-" and stays
  // distinct from none.
  const std::string Aside = Output.Aside().empty() ? "-" : "+" + Escaped(Output.Aside());
  return "watch\t" + StampField(Output.Before()) + "\t" + Aside + "\t" + Escaped(Output.Path()) +
         "\n";
}

std::optional<TRunOutput> ParseWatchMessage(const std::string& Line) {
  const std::vector<std::string> Field = Fields(Line);
  // Paths are escaped, so they cannot add fields; any other count means a malformed or different
  // line.
  if (Field.size() != 4 || Field[0] != "watch") return std::nullopt;
  const auto Before = ParseStamp(Field[1]);
  std::optional<std::string> Aside = std::string();
  if (Field[2] != "-")
    Aside = Field[2].rfind('+', 0) == 0 ? Unescaped(Field[2].substr(1)) : std::nullopt;
  const std::optional<std::string> Path = Unescaped(Field[3]);
  // An empty path, or a "+" with an empty name, is rejected as well.
  if (!Before || !Aside || !Path || Path->empty() || (Field[2] != "-" && Aside->empty()))
    return std::nullopt;
  return TRunOutput(*Path, *Before, *Aside);
}

bool RunLeftoverGuard(std::istream& Input, unsigned long ProgramId, int WaitMs) {
  std::optional<TRunOutput> Open;
  unsigned long Encoder = 0;
  for (std::string Line; std::getline(Input, Line);) {
    // Clears both the watch and the encoder id, so a running line that follows is ignored until
    // the next watch.
    if (Line == "settled") {
      Open.reset();
      Encoder = 0;
    } else if (auto Watch = ParseWatchMessage(Line)) {
      Open = std::move(Watch);
    } else if (Line.rfind("running\t", 0) == 0 && Open) {
      // 8 is the length of "running\t"; a running line before any watch is ignored.
      Encoder = ParseProcessId(Line.substr(8));
    }
  }
  // The input has ended: the program has gone.
  if (!Open) return false;
  // The encoder's group is ended first, and then the program's children are waited for, so that
  // nothing still holds the file when Undo runs.
  if (Encoder != 0) platform::EndProcessGroup(Encoder, WaitMs);
  platform::WaitForChildrenOf(ProgramId, WaitMs);
  return Open->Undo();
}

}  // namespace marlovent
