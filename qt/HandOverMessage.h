// The message with which a later start of the program hands the files named on its command
// line to the running one (SingleInstance.h), and the running program's answer.
//
// The message: the four bytes "MLV1", the number of files, then each file as its length and
// its bytes; numbers are unsigned 32-bit, most significant byte first. A file is the
// program's own path string (UTF-8; on POSIX the file system's bytes), never empty, without a
// NUL. The answer is one byte: HandOverTaken, or HandOverEnding when the running program is
// closing and takes no more files.
//
// THandOverReader takes the bytes as they arrive, in pieces of any size, and tells when the
// message is whole or cannot be one. Plain values without Qt; one reader per connection, on
// one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace marlovent::qt {

constexpr char HandOverTaken = 'Y';
constexpr char HandOverEnding = 'N';

// Bounds of a message a reader takes: more is no message of this program.
constexpr std::uint32_t HandOverMaxFiles = 100000;
constexpr std::uint32_t HandOverMaxPath = 65536;
constexpr std::size_t HandOverMaxBytes = 16u << 20;

// The message for Files; std::length_error when they exceed the bounds above.
std::string EncodeHandOver(const std::vector<std::string>& Files);

class THandOverReader {
 public:
  enum class TState { Incomplete, Complete, Bad };

  // Adds the bytes that arrived; returns the state after them. Bytes after a whole message
  // make it Bad; once Bad or Complete, more bytes change nothing.
  TState Feed(const char* Data, std::size_t Size);
  TState State() const { return FState; }
  // The files, in the order sent (whole only once Complete).
  const std::vector<std::string>& Files() const { return FFiles; }

 private:
  TState Parse();

  TState FState = TState::Incomplete;
  std::string FBuffer;
  std::optional<std::uint32_t> FCount;
  std::size_t FAt = 0;
  std::vector<std::string> FFiles;
};

}  // namespace marlovent::qt
