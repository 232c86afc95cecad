/*
 * Runs small shell programs under PtyProcess and checks their output, terminal size, input, exit
 * status and teardown. Where a test has to wait, it waits for output or exit with a 30 second
 * limit.
 */
#include "support/pty_process.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

TEST(PtyProcess, CapturesOutputAndExitStatus) {
  tvt::testing::PtyProcess proc({"/bin/sh", "-c", "printf 'a\\033[1mb'; exit 3"});
  ASSERT_EQ(proc.error(), "");
  ASSERT_TRUE(proc.readToEnd(30s));
  EXPECT_EQ(proc.output(), "a\x1b[1mb");
  EXPECT_EQ(proc.wait(30s), 3);
}

TEST(PtyProcess, ProgramSeesATerminalOfTheGivenSize) {
  tvt::testing::PtyProcess proc({"/bin/sh", "-c", "test -t 0 && test -t 1 && stty size"}, 7, 33);
  ASSERT_TRUE(proc.readToEnd(30s));
  // stty prints rows before columns, and the terminal turns its newline into \r\n.
  EXPECT_EQ(proc.output(), "7 33\r\n");
  EXPECT_EQ(proc.wait(30s), 0);
}

TEST(PtyProcess, InputReachesTheProgram) {
  // Echo is off before "ready" appears, so the written "hello" does not come back as terminal
  // echo.
  tvt::testing::PtyProcess proc({"/bin/sh", "-c", "stty -echo; echo ready; read line; echo got:$line"});
  ASSERT_TRUE(proc.readUntil("ready\r\n", 30s));
  ASSERT_TRUE(proc.write("hello\n"));
  ASSERT_TRUE(proc.readUntil("got:hello", 30s)) << proc.output();
  EXPECT_EQ(proc.wait(30s), 0);
}

TEST(PtyProcess, UnknownProgramExitsWith127) {
  tvt::testing::PtyProcess proc({"/nonexistent/program"});
  // The fork succeeds and only the exec in the child fails, so the failure shows up as the exit
  // status.
  ASSERT_EQ(proc.error(), "");
  EXPECT_TRUE(proc.readToEnd(30s));
  EXPECT_EQ(proc.wait(30s), 127);
}

TEST(PtyProcess, DestructorStopsARunningProgram) {
  pid_t pid;
  {
    tvt::testing::PtyProcess proc({"/bin/sh", "-c", "echo up; exec sleep 600"});
    ASSERT_TRUE(proc.readUntil("up", 30s));
    pid = proc.pid();
  }
  EXPECT_NE(kill(pid, 0), 0);  // reaped, so the pid no longer names our child
}

TEST(PtyProcess, EmptyArgvIsAnError) {
  tvt::testing::PtyProcess proc({});
  EXPECT_EQ(proc.error(), "no program given");
}

}  // namespace
