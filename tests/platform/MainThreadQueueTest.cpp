/*
 * Tests the MainThreadQueue singleton, through which other threads run work on the main thread.
 * Synchronize blocks its caller until the main thread has run the function, and WaitUntil serves
 * such requests until a predicate holds. Workers set an atomic flag and call Wake so the waiting
 * main thread looks at its predicate again.
 */
#include "platform/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace marlovent::platform {
namespace {

TEST(MainThreadQueue, RunsRequestsOnTheMainThreadWhileItWaits) {
  auto& Queue = MainThreadQueue::Instance();
  ASSERT_TRUE(MainThreadQueue::IsMainThread());
  int Sum = 0;  // touched only on the main thread
  std::atomic<bool> Done{false};
  std::atomic<bool> AllOnMain{true};
  std::thread Worker([&] {
    for (int I = 1; I <= 100; ++I) {
      Queue.Synchronize([&] {
        if (!MainThreadQueue::IsMainThread()) AllOnMain = false;
        Sum += I;
      });
    }
    // Done is set before Wake, so the predicate is already true when WaitUntil looks again.
    Done = true;
    Queue.Wake();
  });
  Queue.WaitUntil([&] { return Done.load(); });
  Worker.join();
  EXPECT_EQ(Sum, 5050);
  EXPECT_TRUE(AllOnMain);
}

TEST(MainThreadQueue, PassesAnExceptionBackToTheRequester) {
  auto& Queue = MainThreadQueue::Instance();
  std::atomic<bool> Done{false};
  std::string Caught;
  std::thread Worker([&] {
    try {
      Queue.Synchronize([] { throw std::runtime_error("from the main thread"); });
    } catch (const std::runtime_error& Error) {
      Caught = Error.what();
    }
    Done = true;
    Queue.Wake();
  });
  Queue.WaitUntil([&] { return Done.load(); });
  Worker.join();
  EXPECT_EQ(Caught, "from the main thread");
}

TEST(MainThreadQueue, RunsAtOnceOnTheMainThreadAndCallsTheWakeHookForRequestsAndWakes) {
  auto& Queue = MainThreadQueue::Instance();
  bool Ran = false;
  // On the main thread itself Synchronize runs the function at once, so Ran is already true when
  // it returns.
  Queue.Synchronize([&] { Ran = true; });
  EXPECT_TRUE(Ran);

  std::atomic<int> Hooked{0};
  Queue.SetWakeHook([&] { ++Hooked; });
  std::atomic<bool> Done{false};
  std::thread Worker([&] {
    Queue.Synchronize([] {});
    Done = true;
    Queue.Wake();
  });
  Queue.WaitUntil([&] { return Done.load(); });
  Worker.join();
  // The queue outlives this test, so the hook that captures the local counter is cleared before
  // the counter goes out of scope.
  Queue.SetWakeHook({});
  // Once for the request, once for the Wake that tells an event loop to look again.
  EXPECT_EQ(Hooked, 2);
}

TEST(MainThreadQueue, ServePendingServesWhatAnEventLoopWasWokenFor) {
  auto& Queue = MainThreadQueue::Instance();
  std::atomic<bool> Queued{false};
  Queue.SetWakeHook([&] { Queued = true; });
  bool Ran = false;
  std::thread Worker([&] { Queue.Synchronize([&] { Ran = true; }); });
  // An event loop would call ServePending when the hook fires; here the test does.
  while (!Queued) std::this_thread::yield();
  // The worker's request is the only one queued; ServePending runs it and returns the count
  // served.
  EXPECT_EQ(Queue.ServePending(), 1);
  Worker.join();
  Queue.SetWakeHook({});
  EXPECT_TRUE(Ran);
}

}  // namespace
}  // namespace marlovent::platform
