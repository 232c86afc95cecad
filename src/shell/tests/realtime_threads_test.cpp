/*
 * Checks that keep_threads_off_realtime stops new threads from taking a real-time policy while
 * programs started later can still have CAP_SYS_NICE. The test forks, the child drops the
 * capability and probes the effect in drop_then_check, and its exit code tells the parent which
 * step failed. The probe means something with the capability in effect and no real-time priority
 * limit, so the test skips otherwise.
 */
#include "shell/realtime_threads.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace shell {
namespace {

// CAP_SYS_NICE in the effective set of the capabilities line `field` of a /proc status text.
bool sys_nice_in(const std::string& status, const std::string& field) {
  const auto at = status.find(field + ":\t");
  if (at == std::string::npos) return false;
  // Skips the field name plus colon and tab, then reads hex; CAP_SYS_NICE is bit 23, so a set of
  // 800000 shifted by 23 gives 1.
  const unsigned long long set = std::strtoull(status.c_str() + at + field.size() + 2, nullptr, 16);
  return (set >> CAP_SYS_NICE) & 1;
}

std::string this_thread_status() {
  // Capabilities belong to a thread, so this reads the calling thread's own entry rather than the
  // process's.
  std::ifstream in("/proc/thread-self/status");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string output_of(const char* command) {
  std::string out;
  FILE* pipe = popen(command, "r");
  if (!pipe) return out;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// Exit codes of the child below.
enum Outcome { kDone = 0, kDropFailed = 10, kThreadWentRealtime = 11, kProgramLostIt = 12, kStillInEffect = 13 };

int drop_then_check() {
  if (!keep_threads_off_realtime()) return kDropFailed;
  if (sys_nice_in(this_thread_status(), "CapEff")) return kStillInEffect;
  int thread_result = 0;
  std::thread([&] {
    sched_param param{};
    param.sched_priority = 1;
    // errno is per thread, so it has to be saved inside the thread that made the call.
    thread_result = sched_setscheduler(0, SCHED_RR, &param) == 0 ? 0 : errno;
  }).join();
  if (thread_result != EPERM) return kThreadWentRealtime;
  // A program started afterwards has root's capabilities again.
  if (!sys_nice_in(output_of("/bin/sh -c 'cat /proc/self/status'"), "CapEff")) return kProgramLostIt;
  return kDone;
}

TEST(KeepThreadsOffRealtime, ANewThreadCannotGoRealtimeAndAProgramStartedAfterStillCan) {
  rlimit rtprio{};
  getrlimit(RLIMIT_RTPRIO, &rtprio);
  if (rtprio.rlim_cur != 0) GTEST_SKIP() << "a real-time priority limit lets any thread go real-time here";
  if (!sys_nice_in(this_thread_status(), "CapEff")) {
    EXPECT_TRUE(keep_threads_off_realtime().ok());
    GTEST_SKIP() << "CAP_SYS_NICE is not in effect: nothing to take away";
  }
  // In a child, so that the test process keeps its capabilities.
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  // _exit keeps the child from running the test program's exit handlers and flushing its copied
  // buffers.
  if (child == 0) _exit(drop_then_check());
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kDone);
}

}  // namespace
}  // namespace shell
