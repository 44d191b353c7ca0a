// The runner tests' main. This process becomes the subreaper of everything it starts: a
// grandchild whose parent has ended is handed back here instead of to init, so its chain
// of parents still leads to the test, which is how a test proves a process its own before
// it signals it (testing::SignalOwn). Such orphans are never reaped here; they stay as
// zombies until the test process ends, which also keeps their pids from being reused.
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <cstdio>

int main(int Argc, char** Argv) {
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
    std::perror("prctl(PR_SET_CHILD_SUBREAPER): orphaned grandchildren cannot be signalled");
  ::testing::InitGoogleTest(&Argc, Argv);
  return RUN_ALL_TESTS();
}
