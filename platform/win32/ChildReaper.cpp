/*
 * Takes over children that a run has left running and keeps one thread per child. Each thread
 * reads the child's output to the end, waits for the process, then drops its job from the map;
 * Pending counts the jobs still held. The destructor terminates every job still held and joins all
 * the threads.
 */
#include "platform/ChildReaper.h"

#include <windows.h>

#include <array>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win32/Orphan.h"
#include "platform/win32/UniqueHandle.h"

namespace marlovent::platform {

namespace {

// Reads Output until every writer has gone.
void Drain(HANDLE Output) {
  std::array<char, 65536> Sink{};
  const UniqueHandle Event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  while (true) {
    OVERLAPPED Read{};
    Read.hEvent = Event.Get();
    DWORD Count = 0;
    if (!::ReadFile(Output, Sink.data(), static_cast<DWORD>(Sink.size()), nullptr, &Read) &&
        ::GetLastError() != ERROR_IO_PENDING)
      return;
    if (!::GetOverlappedResult(Output, &Read, &Count, TRUE)) return;
  }
}

}  // namespace

struct ChildReaper::Impl {
  mutable std::mutex Mutex;
  std::map<int, UniqueHandle> Jobs;  // guarded by Mutex: the adopted children still running
  std::vector<std::thread> Threads;  // guarded by Mutex
  int NextId = 0;                    // guarded by Mutex

  void Keep(int Id, UniqueHandle Process, UniqueHandle Output) {
    // The output is read before the wait, since a child blocked on a full pipe would never end.
    Drain(Output.Get());
    ::WaitForSingleObject(Process.Get(), INFINITE);
    const std::lock_guard Lock(Mutex);
    Jobs.erase(Id);  // what the child left behind goes with its job
  }
};

ChildReaper::ChildReaper() : FImpl(std::make_unique<Impl>()) {}

ChildReaper::~ChildReaper() {
  std::vector<std::thread> Threads;
  {
    const std::lock_guard Lock(FImpl->Mutex);
    // Ending a job ends the child and every process it started, so each thread's read and wait can
    // return and the joins below finish.
    for (auto& [Id, Job] : FImpl->Jobs) ::TerminateJobObject(Job.Get(), 1);
    Threads.swap(FImpl->Threads);
  }
  for (auto& Thread : Threads) Thread.join();
}

ChildReaper& ChildReaper::Instance() {
  static ChildReaper Reaper;
  return Reaper;
}

void ChildReaper::Adopt(Orphan&& Child) {
  const std::lock_guard Lock(FImpl->Mutex);
  const int Id = FImpl->NextId++;
  FImpl->Jobs.emplace(Id, std::move(Child.Job));
  FImpl->Threads.emplace_back([Impl = FImpl.get(), Id, Process = std::move(Child.Process),
                               Output = std::move(Child.Output)]() mutable {
    Impl->Keep(Id, std::move(Process), std::move(Output));
  });
}

std::size_t ChildReaper::Pending() const {
  const std::lock_guard Lock(FImpl->Mutex);
  return FImpl->Jobs.size();
}

}  // namespace marlovent::platform
