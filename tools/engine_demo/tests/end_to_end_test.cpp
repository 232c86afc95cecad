// The engine end to end: the demo host runs /bin/sh on a real
// pseudo-terminal, and these tests drive it from the outside and read the
// screen it prints.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The shell's prompt, so a test can wait for the shell to be ready before it
// types: keys typed earlier are echoed by the terminal ahead of the prompt.
// The screen text is trimmed, so the wait leaves the prompt's blank out.
constexpr const char* kPrompt = "demo> ";
constexpr const char* kReady = "demo>";

struct DemoRun {
  int status = -1;     // exit status, or -1 when it did not exit normally
  std::string output;  // standard output and standard error together
};

DemoRun run_demo(const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(ENGINE_DEMO_PATH)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("PS1", kPrompt, 1);
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    close(out[1]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  DemoRun run;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    run.output.append(buf, static_cast<size_t>(n));
  }
  close(out[0]);
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

bool has_line(const std::string& text, const std::string& wanted) {
  for (const std::string& line : lines(text)) {
    if (line == wanted) return true;
  }
  return false;
}

// The shell asks for the cursor position in raw mode and prints the answer
// it read from its terminal, ESC shown as E. The answer exists only if the
// engine sent it through the demo's write callback into the pty.
TEST(EngineDemo, AnswersDeviceStatusThroughTheWriteCallback) {
  const DemoRun run = run_demo({"--wait", kReady, "--type",
                                "stty -echo -icanon min 1 time 0; printf '\\033[H\\033[2J\\033[3;5H\\033[6n'; "
                                "r=$(head -c 6 | tr '\\033' E); stty sane; echo \"DSR=$r\"\n",
                                "--wait", "DSR=E[3;5R"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(has_line(run.output, "    DSR=E[3;5R")) << run.output;
}

struct TypedCase {
  const char* typed;
  const char* line;  // a line the shell's output puts on the screen
};

// Keys go through the key encoder; the tty's own echo and the shell's
// evaluation show they arrived as the shell's input.
TEST(EngineDemo, TypedKeysReachTheShell) {
  const TypedCase cases[] = {
      {"echo typed-$((6*7))\n", "typed-42"},
      {"echo abX\bc\n", "abc"},            // Backspace erases through the tty
      {"echo LOUD quiet\n", "LOUD quiet"},  // shifted letters
      {"echo \xc3\x9c" "nic\xc3\xb6" "de\n", "\xc3\x9c" "nic\xc3\xb6" "de"},
  };
  for (const TypedCase& c : cases) {
    const DemoRun run = run_demo({"--wait", kReady, "--type", c.typed});
    EXPECT_EQ(run.status, 0) << c.typed << "\n" << run.output;
    EXPECT_TRUE(has_line(run.output, c.line)) << c.typed << "\n" << run.output;
  }
}

TEST(EngineDemo, ShellExitStatusIsReported) {
  const DemoRun run = run_demo({"--wait", kReady, "--type", "exit 3\n"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("engine_demo: the shell exited with status 3"), std::string::npos) << run.output;
}

TEST(EngineDemo, WaitingForTextThatNeverAppearsFailsNamingIt) {
  const DemoRun run = run_demo({"--timeout-ms", "300", "--wait", "never-shown"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("engine_demo: the screen did not show \"never-shown\" in time"), std::string::npos)
      << run.output;
}

}  // namespace
