// The runner tests' main. This process becomes the subreaper of everything it starts: a
// grandchild whose parent has ended is handed back here instead of to init, so its chain
// of parents still leads to the test, which is how a test proves a process its own before
// it signals it (testing::SignalOwn). Such orphans are never reaped here; they stay as
// zombies until the test process ends, which also keeps their pids from being reused.
// On Windows a child's tree is its job, and nothing is handed back.
#include <gtest/gtest.h>

#include <cstdio>

#ifndef _WIN32
#include <sys/prctl.h>
#endif

int main(int Argc, char** Argv) {
#ifndef _WIN32
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
    std::perror("prctl(PR_SET_CHILD_SUBREAPER): orphaned grandchildren cannot be signalled");
#endif
  ::testing::InitGoogleTest(&Argc, Argv);
  return RUN_ALL_TESTS();
}
