#include "platform/exit.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "platform/headless.h"
#include "platform/keyboard.h"

namespace korvelt::platform {
namespace {

std::string trail;

class ExitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadless();
    ClearExitProcs();
    trail.clear();
  }
  void TearDown() override { ClearExitProcs(); }
};

TEST_F(ExitTest, ChainRunsNewestFirstAndEachProcedureOnce) {
  AddExitProc([] { trail += "a"; });
  AddExitProc([] { trail += "b"; });
  static ExitProc c = [] { trail += "c"; };
  AddExitProc(c);
  AddExitProc(c);  // not added twice
  RunExitProcs();
  EXPECT_EQ(trail, "cba");
  RunExitProcs();
  EXPECT_EQ(trail, "cba") << "a chain that ran is empty";
}

TEST_F(ExitTest, ProcedureThatRunsTheChainDoesNotRerunItself) {
  AddExitProc([] { trail += "first"; });
  AddExitProc([] {
    trail += "reentrant,";
    RunExitProcs();  // as a halt inside an exit procedure would
  });
  RunExitProcs();
  EXPECT_EQ(trail, "reentrant,first");
}

TEST_F(ExitTest, HaltRunsTheChainThenExitsWithTheCode) {
  EXPECT_EXIT(
      {
        AddExitProc([] { std::fputs("closed everything\n", stderr); });
        Halt(42);
      },
      ::testing::ExitedWithCode(42), "closed everything");
}

TEST_F(ExitTest, AHaltInsideTheChainFinishesItWithTheFirstReport) {
  EXPECT_EXIT(
      {
        dup2(2, 1);
        AddExitProc([] { std::fputs("<older>", stdout); });
        AddExitProc([] {
          std::fputs("<closing>", stdout);
          Halt(101, "second report\n");  // a close that fails and halts
        });
        Halt(212, "first report\n");
      },
      ::testing::ExitedWithCode(212), "^<closing><older>first report\n$");
}

// SIGINT and SIGQUIT from outside (kill; typed Ctrl-C is a key) end the
// program as SIGTERM does: the exit chain runs, the terminal comes back.
TEST_F(ExitTest, SignalIsActedOnAtTheNextKeyWaitNotInTheHandler) {
  for (int sig : {SIGTERM, SIGINT, SIGQUIT, SIGHUP}) {
    EXPECT_EXIT(
        {
          InstallSignalHandlers();
          AddExitProc([] { std::fputs("chain ran\n", stderr); });
          std::raise(sig);
          if (PendingSignal() != sig) std::_Exit(3);
          std::fputs("still running after the signal\n", stderr);
          PushScript("k");
          ReadKey();  // the wait services the flag before taking a key
          std::_Exit(4);
        },
        ::testing::ExitedWithCode(128 + sig), "still running after the signal\n.*chain ran")
        << "signal " << sig;
  }
}

TEST_F(ExitTest, HangupEndsWithItsOwnCode) {
  EXPECT_EXIT(
      {
        InstallSignalHandlers();
        std::raise(SIGHUP);
        ServicePendingSignal();
        std::_Exit(4);
      },
      ::testing::ExitedWithCode(128 + SIGHUP), "");
}

}  // namespace
}  // namespace korvelt::platform
