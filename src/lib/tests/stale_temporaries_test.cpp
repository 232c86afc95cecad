/*
 * Forks real writers that stop half-way through replacing a file, runs sweep_stale_temporaries on
 * their folder and compares the names before and after. A temporary's name carries its writer's
 * process id, which links the leftover to a process that is dead or still running. A table then
 * checks how such names are parsed.
 */
#include "lib/stale_temporaries.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>

#include "lib/temp_file.h"
#include "lib/tests/test_env.h"

namespace fs = std::filesystem;

namespace {

using lib::testing::TempDir;
using lib::testing::write_text;

// A child that starts a replacement of `target` through TempFile, reports
// the temporary's name on a pipe and then blocks until it is killed or its
// pipe closes: a writer caught half-way.
struct WriterChild {
  pid_t pid = -1;
  int hold = -1;  // closing it lets the child end

  // `report` carries one byte from the child once its temporary is written; `held` keeps the child
  // waiting for as long as the parent has its end open.
  explicit WriterChild(const fs::path& target) {
    int report[2];
    int held[2];
    EXPECT_EQ(::pipe(report), 0);
    EXPECT_EQ(::pipe(held), 0);
    pid = ::fork();
    // The child closes its own copy of the writing end of `held`; otherwise its read below would
    // never see the pipe close.
    if (pid == 0) {
      ::close(report[0]);
      ::close(held[1]);
      auto temp = lib::TempFile::create_beside(target, 0600);
      if (!temp || !temp.value().write_all("half", 4)) ::_exit(1);
      // Sent after the half-written content, so the temporary is there by the time the constructor
      // returns in the parent.
      char byte = 1;
      if (::write(report[1], &byte, 1) != 1) ::_exit(1);
      while (::read(held[0], &byte, 1) < 0 && errno == EINTR) {
      }
      ::_exit(0);  // without running the destructor: the temporary stays
    }
    ::close(report[1]);
    ::close(held[0]);
    hold = held[1];
    char byte = 0;
    ssize_t n;
    // The parent has closed its writing end, so a child that exits early makes this read return 0
    // instead of blocking, and the check below reports it.
    while ((n = ::read(report[0], &byte, 1)) < 0 && errno == EINTR) {
    }
    EXPECT_EQ(n, 1) << "the writer started its temporary";
    ::close(report[0]);
  }
  void kill_with(int signal) {
    ::kill(pid, signal);
    // A killed process keeps its id until it is waited for, and would still look alive to a check
    // by id.
    reap();
  }
  void reap() {
    // Closed before the wait: a child that was not killed ends when its pipe closes, and waitpid
    // would otherwise block on it.
    if (hold >= 0) ::close(hold);
    hold = -1;
    while (pid > 0 && ::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
  }
  ~WriterChild() {
    if (pid > 0) kill_with(SIGKILL);
  }
};

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// The name of the temporary that process `pid` made beside `target` in `dir`.
std::string temp_name_of(const fs::path& dir, const std::string& target, pid_t pid) {
  // For target "tolmo.vault" and process 123 the prefix is ".tolmo.vault.123."; the final dot
  // keeps 123 from matching 1234.
  const std::string prefix = "." + target + "." + std::to_string(pid) + ".";
  for (const std::string& name : names_in(dir)) {
    if (name.starts_with(prefix) && name.ends_with(".tmp")) return name;
  }
  return "(none)";
}

TEST(StaleTemporariesTest, TheTemporaryOfAWriterThatDiedIsRemovedAndNothingElse) {
  TempDir data;
  WriterChild killed(data.path() / "tolmo.vault");
  // Saved first, because reaping sets `pid` back to -1.
  const pid_t killed_pid = killed.pid;
  killed.kill_with(SIGTERM);
  WriterChild running(data.path() / "config.toml");
  WriterChild other_file(data.path() / "notes.txt");
  const pid_t other_pid = other_file.pid;
  // Has to end before running.reap(): this child was forked later and inherited the parent's end
  // of `running`'s pipe, which would keep that pipe open and the wait endless.
  other_file.kill_with(SIGTERM);
  write_text(data.path() / "tolmo.vault", "vault");
  // Has no process id in its name, so it is not taken for a temporary, although it begins and ends
  // like one.
  write_text(data.path() / ".tolmo.vault.tmp", "not a temporary of ours");
  // Carries the id of the test process, which is alive, so the sweep must leave it.
  write_text(data.path() / (".tolmo.vault." + std::to_string(::getpid()) + ".9.tmp"), "this process's own");
  const std::string killed_temp = temp_name_of(data.path(), "tolmo.vault", killed_pid);
  const std::string running_temp = temp_name_of(data.path(), "config.toml", running.pid);
  const std::string other_temp = temp_name_of(data.path(), "notes.txt", other_pid);
  const std::set<std::string> before = names_in(data.path());
  ASSERT_TRUE(before.contains(killed_temp)) << "the killed writer left its temporary";

  ::testing::internal::CaptureStderr();
  lib::sweep_stale_temporaries(data.path());
  const std::string log = ::testing::internal::GetCapturedStderr();

  std::set<std::string> expected = before;
  expected.erase(killed_temp);
  EXPECT_EQ(names_in(data.path()), expected);
  EXPECT_TRUE(names_in(data.path()).contains(running_temp)) << "still being written";
  EXPECT_TRUE(names_in(data.path()).contains(other_temp)) << "not one of Tolmo's files";
  EXPECT_EQ(log, "[data] removed stale temporary " + (data.path() / killed_temp).string() +
                     "\n");
  // Ends the live writer after the checks, by closing its pipe and not by a signal.
  running.reap();
}

TEST(StaleTemporariesTest, AMissingFolderIsNothingToSweep) {
  TempDir root;
  ::testing::internal::CaptureStderr();
  lib::sweep_stale_temporaries(root.path() / "none");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(TempFileNameTest, ParseTable) {
  struct Case {
    const char* name;
    const char* target;  // nullptr: not a temporary's name
    pid_t pid;
  };
  // The target may hold dots itself, so the numbers count from the end: ".tolmo.vault.123.0.tmp"
  // has 0 last, 123 as the process id before it, and "tolmo.vault" as the rest. An empty target, a
  // missing number, id 0 and an id too large for pid_t are refused.
  const Case cases[] = {
      {".tolmo.vault.123.0.tmp", "tolmo.vault", 123},
      {".config.toml.7.42.tmp", "config.toml", 7},
      {".tolmo.vault.tmp", nullptr, 0},
      {"tolmo.vault.123.0.tmp", nullptr, 0},
      {".tolmo.vault.12x.0.tmp", nullptr, 0},
      {".tolmo.vault.123..tmp", nullptr, 0},
      {"..123.0.tmp", nullptr, 0},
      {".tolmo.vault.0.0.tmp", nullptr, 0},
      {".tolmo.vault.99999999999.0.tmp", nullptr, 0},
  };
  for (const auto& c : cases) {
    const auto parsed = lib::parse_temp_file_name(c.name);
    if (c.target == nullptr) {
      EXPECT_FALSE(parsed) << c.name;
      continue;
    }
    ASSERT_TRUE(parsed) << c.name;
    EXPECT_EQ(parsed->target, c.target) << c.name;
    EXPECT_EQ(parsed->pid, c.pid) << c.name;
  }
}

}  // namespace
