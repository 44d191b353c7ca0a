/*
 * Runs callers' jobs one at a time on a single thread kept for the process. Run queues a request
 * that lives on its own stack, wakes the thread, and waits until Serve marks the request done. The
 * destructor sets Quit and joins the thread, which ends only once the queue is empty.
 */
#include "platform/posix/SpawnThread.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace marlovent::platform {

namespace {

// Lives on the caller's stack for the whole of Run, which does not return before Done is set, so
// the queue may hold its address.
struct Request {
  const std::function<void()>* Job;
  std::exception_ptr Error;
  bool Done = false;
};

}  // namespace

struct SpawnThread::Impl {
  std::mutex Mutex;
  std::condition_variable Changed;
  std::deque<Request*> Waiting;  // guarded by Mutex
  bool Quit = false;             // guarded by Mutex
  std::thread Thread;

  void Serve() {
    std::unique_lock Lock(Mutex);
    while (true) {
      Changed.wait(Lock, [this] { return Quit || !Waiting.empty(); });
      // Reached with Quit set only once every queued request has been served.
      if (Waiting.empty()) return;
      Request* Next = Waiting.front();
      Waiting.pop_front();
      Lock.unlock();
      try {
        (*Next->Job)();
      } catch (...) {
        Next->Error = std::current_exception();
      }
      Lock.lock();
      Next->Done = true;
      Changed.notify_all();
    }
  }
};

SpawnThread::SpawnThread() : FImpl(std::make_unique<Impl>()) {
  FImpl->Thread = std::thread([this] { FImpl->Serve(); });
}

SpawnThread::~SpawnThread() {
  {
    const std::lock_guard Lock(FImpl->Mutex);
    FImpl->Quit = true;
  }
  FImpl->Changed.notify_all();
  FImpl->Thread.join();
}

SpawnThread& SpawnThread::Instance() {
  static SpawnThread Thread;
  return Thread;
}

void SpawnThread::Run(const std::function<void()>& Job) {
  Request Mine{&Job, nullptr};
  std::unique_lock Lock(FImpl->Mutex);
  if (FImpl->Quit) throw std::runtime_error("the program is ending: no child is started any more");
  FImpl->Waiting.push_back(&Mine);
  FImpl->Changed.notify_all();
  FImpl->Changed.wait(Lock, [&] { return Mine.Done; });
  if (Mine.Error) std::rethrow_exception(Mine.Error);
}

}  // namespace marlovent::platform
