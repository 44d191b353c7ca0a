/*
 * Builds and reads the message that hands files to the running program. EncodeHandOver writes the
 * magic, a count, then each file as its length and bytes, and checks each name and the growing
 * size against the bounds. THandOverReader::Feed appends each arriving piece to FBuffer and calls
 * Parse again. Parse goes on from FAt and FCount, which stay between calls, so files already read
 * are not read twice. Once the state is Bad or Complete, Feed returns it without parsing.
 */
#include "qt/HandOverMessage.h"

#include <algorithm>
#include <stdexcept>

namespace marlovent::qt {

namespace {

const char Magic[] = {'M', 'L', 'V', '1'};
constexpr std::size_t MagicSize = sizeof Magic;

void PutNumber(std::string& Out, std::uint32_t Number) {
  // Shift takes 24, 16, 8 and 0, so the most significant byte goes first: 258 becomes the bytes 0,
  // 0, 1, 2.
  for (int Shift = 24; Shift >= 0; Shift -= 8) Out += char((Number >> Shift) & 0xFF);
}

std::uint32_t NumberAt(const std::string& In, std::size_t At) {
  std::uint32_t Number = 0;
  for (std::size_t I = 0; I < 4; ++I)
    Number = (Number << 8) | static_cast<unsigned char>(In[At + I]);
  return Number;
}

bool Acceptable(const std::string& File) {
  return !File.empty() && File.size() <= HandOverMaxPath && File.find('\0') == std::string::npos;
}

}  // namespace

std::string EncodeHandOver(const std::vector<std::string>& Files) {
  if (Files.size() > HandOverMaxFiles) throw std::length_error("too many files to hand over");
  std::string Out(Magic, MagicSize);
  PutNumber(Out, std::uint32_t(Files.size()));
  for (const std::string& File : Files) {
    if (!Acceptable(File)) throw std::length_error("a file name that cannot be handed over");
    PutNumber(Out, std::uint32_t(File.size()));
    Out += File;
    if (Out.size() > HandOverMaxBytes) throw std::length_error("too many files to hand over");
  }
  return Out;
}

THandOverReader::TState THandOverReader::Feed(const char* Data, std::size_t Size) {
  if (FState != TState::Incomplete || Size == 0) return FState;
  // Written as a subtraction so that adding Size cannot overflow. FBuffer only grows after this
  // check, so it never exceeds HandOverMaxBytes and the subtraction cannot wrap.
  if (Size > HandOverMaxBytes - FBuffer.size()) return FState = TState::Bad;
  FBuffer.append(Data, Size);
  return FState = Parse();
}

// Goes on where the last piece ended: FAt is the first byte not yet taken, FCount the number
// of files once read.
THandOverReader::TState THandOverReader::Parse() {
  const std::size_t Have = FBuffer.size();
  const std::size_t Compared = std::min(Have, MagicSize);
  // Compares only the bytes that have arrived: a wrong first byte is Bad at once, while "ML" alone
  // stays Incomplete.
  if (FBuffer.compare(0, Compared, Magic, Compared) != 0) return TState::Bad;
  if (!FCount) {
    if (Have < MagicSize + 4) return TState::Incomplete;
    FCount = NumberAt(FBuffer, MagicSize);
    if (*FCount > HandOverMaxFiles) return TState::Bad;
    FAt = MagicSize + 4;
  }
  while (FFiles.size() < *FCount) {
    if (Have - FAt < 4) return TState::Incomplete;
    const std::uint32_t Length = NumberAt(FBuffer, FAt);
    if (Length == 0 || Length > HandOverMaxPath) return TState::Bad;
    if (Have - FAt - 4 < Length) return TState::Incomplete;
    std::string File = FBuffer.substr(FAt + 4, Length);
    if (!Acceptable(File)) return TState::Bad;
    FFiles.push_back(std::move(File));
    FAt += 4 + Length;
  }
  // Bytes after the last file make the message Bad: with a count of 0, any ninth byte is Bad.
  if (FAt != Have) return TState::Bad;
  FBuffer.clear();
  return TState::Complete;
}

}  // namespace marlovent::qt
