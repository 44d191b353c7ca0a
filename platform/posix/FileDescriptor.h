// Owned POSIX file descriptors: UniqueFd closes its descriptor when it goes, and a pipe is
// two of them. POSIX only.
//
// A UniqueFd belongs to one owner at a time (move-only).
#pragma once

#include <cstddef>

#include "platform/SystemError.h"
#include "platform/WakeEvent.h"

namespace marlovent::platform {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int Fd) : FFd(Fd) {}
  UniqueFd(UniqueFd&& Other) noexcept : FFd(Other.Release()) {}
  UniqueFd& operator=(UniqueFd&& Other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  int Get() const { return FFd; }
  bool Valid() const { return FFd >= 0; }
  int Release();
  void Reset();

 private:
  int FFd = -1;
};

struct Pipe {
  UniqueFd Read;
  UniqueFd Write;
};

// Both ends close on exec; only the ends that a spawn maps onto 0, 1 and 2 reach a child.
Pipe MakePipe();

// Bytes that can be read from Fd now without blocking (FIONREAD); 0 when it cannot tell.
std::size_t BytesWaiting(int Fd);

}  // namespace marlovent::platform
