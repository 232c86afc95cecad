/*
 * Runs real shell commands through the capture functions and checks the output, the exit report
 * and the errors they give.
 */
#include "process/captured_run.h"

#include <gtest/gtest.h>

#include "lib/tests/test_env.h"

namespace {

using process::run_captured;

process::CapturedRun sh(const std::string& script, const process::EnvOverrides& env = {}) {
  auto run = run_captured("sh", {"-c", script}, env);
  EXPECT_TRUE(run.ok()) << (run.ok() ? "" : lib::to_string(run.error()));
  // A failed run is reported above and a default one is returned, so the calling test can go on
  // without touching a missing value.
  return run.ok() ? std::move(run).value() : process::CapturedRun{};
}

TEST(CapturedRunTest, DrainsBothStreamsWhole) {
  // Far more than a pipe holds on either stream, so a reader that waited on
  // one stream alone would stall the child.
  const auto run = sh("head -c 3000000 /dev/zero | tr '\\0' o; head -c 2000000 /dev/zero | tr '\\0' e >&2; exit 0");
  EXPECT_TRUE(run.exited_normally);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, std::string(3000000, 'o'));
  EXPECT_EQ(run.err, std::string(2000000, 'e'));
}

// A child that writes without end is stopped at the head's limit; one that
// writes less comes whole and ends as it ends.
TEST(CapturedRunTest, AHeadStopsTheChildAtItsLimit) {
  // The first limit exceeds one 65536-byte read, so the cut falls in a later read; its `out` is
  // empty because only the size is compared. The other two sit on the boundary: 5 bytes at a limit
  // of 5 come whole, 6 are cut to 5.
  const struct {
    const char* script;
    std::size_t limit;
    std::string out;
    bool cut;
  } cases[] = {
      {"yes abc", 100'000, std::string(), true},
      {"printf 12345; exit 3", 5, "12345", false},
      {"printf 123456; exit 0", 5, "12345", true},
  };
  for (const auto& c : cases) {
    auto run = process::run_captured_head("sh", {"-c", c.script}, {}, c.limit);
    ASSERT_TRUE(run.ok()) << c.script << ": " << lib::to_string(run.error());
    EXPECT_EQ(run.value().out_cut, c.cut) << c.script;
    EXPECT_EQ(run.value().out.size(), c.cut ? c.limit : c.out.size()) << c.script;
    if (!c.out.empty()) {
      EXPECT_EQ(run.value().out, c.out) << c.script;
    }
    // A cut child may finish on its own before the kill arrives, so its exit code is not fixed.
    if (!c.cut) {
      EXPECT_EQ(run.value().exit_code, 3) << c.script;
    }
  }
}

TEST(CapturedRunTest, ReportsHowTheChildEnded) {
  struct Case {
    const char* script;
    bool normal;
    int code;
  };
  // `$$` is the shell's own process id, so the last script ends by a signal and has no exit code
  // to report.
  const Case cases[] = {
      {"exit 0", true, 0},
      {"exit 3", true, 3},
      {"kill -9 $$", false, -1},
  };
  for (const auto& c : cases) {
    const auto run = sh(c.script);
    EXPECT_EQ(run.exited_normally, c.normal) << c.script;
    EXPECT_EQ(run.exit_code, c.code) << c.script;
  }
}

TEST(CapturedRunTest, StdinIsTheNullDevice) {
  const auto run = sh("cat; echo end");
  EXPECT_EQ(run.out, "end\n");
}

TEST(CapturedRunTest, OverridesReplaceInheritedVariables) {
  lib::testing::ScopedEnv inherited("TOLMO_TEST_VAR", "inherited");
  // grep would print two lines if the inherited value were still there beside the given one.
  const auto run = sh("env | grep '^TOLMO_TEST_VAR='", {{"TOLMO_TEST_VAR", "given"}});
  EXPECT_EQ(run.out, "TOLMO_TEST_VAR=given\n");
}

TEST(CapturedRunTest, MissingProgramIsTellableFromOtherFailures) {
  auto missing = run_captured("tolmo-no-such-program", {}, {});
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(process::is_program_not_found(missing.error()));
  EXPECT_EQ(lib::to_string(missing.error()), "io error: start tolmo-no-such-program: No such file or directory");

  lib::testing::TempDir dir;
  const auto not_executable = dir.path() / "script";
  lib::testing::write_text(not_executable, "#!/bin/sh\n");
  // The file exists, so the failure to start it is not ENOENT.
  auto refused = run_captured(not_executable.string(), {}, {});
  ASSERT_FALSE(refused.ok());
  EXPECT_FALSE(process::is_program_not_found(refused.error()));
}

}  // namespace
