// Real programs' output, recorded with script(1) on a pseudo-terminal, fed
// to the engine and to tmux at the same size: the screen text must be the
// same. Recordings are made when the test runs, in a fixed environment
// (TERM=xterm-256color, LANG=C.UTF-8, an empty HOME, a repository and files
// built here), so no binary capture is kept in the tree.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/pty_process.h"
#include "terminal/terminal.h"
#include "terminal/terminal_handle.h"
#include "tvt/terminal.h"
#include "unicode/utf8_encode.h"

namespace tvt::testing {
namespace {

struct Size {
  uint16_t cols = 80;
  uint16_t rows = 24;
};
constexpr auto kTimeout = std::chrono::seconds(20);

std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a shell command; its standard output, or nothing when it failed.
std::optional<std::string> shell(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof(buf), pipe)) > 0;) out.append(buf, n);
  if (pclose(pipe) != 0) return std::nullopt;
  return out;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Lines without trailing blanks, trailing empty lines dropped.
std::string normalized(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// The engine's active area after the bytes, as tmux prints a pane: one line
// per row, a wide character once, combining marks after their base.
std::string engineScreen(const std::string& bytes, Size size) {
  TvtTerminal* term = nullptr;
  EXPECT_EQ(tvt_terminal_new(nullptr, &term, TvtTerminalOptions{size.cols, size.rows, 10000}), TVT_SUCCESS);
  if (!term) return {};
  tvt_terminal_vt_write(term, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  Terminal& t = TerminalHandle::from(term)->terminal();
  std::string text;
  for (uint16_t y = 0; y < size.rows; ++y) {
    const std::optional<Pin> pin = t.screen().pages().pin(Point{PointTag::Active, 0, y});
    if (!pin) break;
    const Page& page = pin->node->page;
    for (const Cell& cell : page.getCells(page.getRow(pin->y))) {
      if (cell.wide() == Wide::SpacerTail) continue;
      const bool text_cell =
          cell.contentTag() == ContentTag::Codepoint || cell.contentTag() == ContentTag::CodepointGrapheme;
      const uint32_t cp = text_cell ? cell.codepoint() : 0;
      if (cp == 0 || cell.wide() == Wide::SpacerHead) {
        text += ' ';
        continue;
      }
      unicode::appendUtf8(text, cp);
      if (const auto extra = page.lookupGrapheme(cell)) {
        for (uint32_t e : *extra) unicode::appendUtf8(text, e);
      }
    }
    text += '\n';
  }
  tvt_terminal_free(term);
  return normalized(text);
}

// One step of a session: wait until the program's output holds `until`,
// then type `keys`.
struct Step {
  std::string until;
  std::string keys;
};

class ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tolmo-replay-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_TRUE(shell("cd " + quote(dir_) + " && mkdir home work && cd work && " + kFixture)) << "fixture";
  }

  void TearDown() override {
    if (dir_.empty()) return;
    shell("tmux -S " + quote(dir_ + "/tmux") + " kill-server 2>/dev/null; true");
    shell("rm -rf " + quote(dir_));
  }

  // What the command wrote to its terminal, with script's own header and
  // trailer lines taken off.
  std::string record(const std::string& command, const std::vector<Step>& steps = {}) {
    const std::string log = dir_ + "/typescript";
    PtyProcess proc({"env", "-i", "TERM=xterm-256color", "LANG=C.UTF-8", "HOME=" + dir_ + "/home",
                     "PATH=/usr/bin:/bin", "GIT_PAGER=cat", "script", "-q", "-e", "-f", "-c",
                     "cd " + quote(dir_ + "/work") + " && " + command, log},
                    size_.rows, size_.cols);
    EXPECT_EQ(proc.error(), "");
    for (const Step& step : steps) {
      EXPECT_TRUE(proc.readUntil(step.until, kTimeout)) << "waiting for " << step.until;
      EXPECT_TRUE(proc.write(step.keys));
    }
    EXPECT_TRUE(proc.readToEnd(kTimeout)) << command;
    EXPECT_EQ(proc.wait(kTimeout), 0) << command;
    std::string bytes = readFile(log);
    const size_t start = bytes.find('\n');
    const size_t end = bytes.rfind("\nScript done on ");
    EXPECT_TRUE(start != std::string::npos && end != std::string::npos && start <= end) << command;
    if (start == std::string::npos || end == std::string::npos || start > end) return {};
    return bytes.substr(start + 1, end - start - 1);
  }

  // tmux's pane after the bytes. The feeder asks tmux for its version after
  // the bytes and waits for the answer, so tmux has read everything before
  // the pane is captured.
  std::string tmuxScreen(const std::string& bytes) {
    const std::string input = dir_ + "/pane-input";
    const std::string socket = dir_ + "/tmux";
    writeFile(input, bytes);
    const std::string feeder =
        "stty raw -echo; cat " + quote(input) +
        "; printf '\\033[>0q'; while IFS= read -r -d '\\' reply; do case \"$reply\" in *tmux*) break;; esac; done;"
        " tmux -S " + quote(socket) + " wait-for -S fed; exec sleep 600";
    const std::string tmux = "env -u TMUX tmux -S " + quote(socket) + " ";
    const std::string session = "replay" + std::to_string(++sessions_);
    const std::string size = " -x " + std::to_string(size_.cols) + " -y " + std::to_string(size_.rows);
    const std::string command = quote("bash -c " + quote(feeder));
    EXPECT_TRUE(shell(tmux + "-f /dev/null new-session -d -s " + session + size + " " + command));
    EXPECT_TRUE(shell("timeout 20 " + tmux + "wait-for fed")) << "tmux did not take the bytes";
    const std::optional<std::string> pane = shell(tmux + "capture-pane -p -t " + session);
    EXPECT_TRUE(pane) << "capture-pane";
    shell(tmux + "kill-session -t " + session);
    return normalized(pane.value_or(""));
  }

  // The bytes, and, for a program on the alternate screen, the bytes up to
  // its leaving it: the program's last screen.
  void expectSameScreens(const std::string& bytes) {
    ASSERT_FALSE(bytes.empty());
    const std::string after = tmuxScreen(bytes);
    EXPECT_EQ(engineScreen(bytes, size_), after);
    const size_t leave = bytes.rfind("\x1b[?1049l");
    if (leave == std::string::npos) {
      EXPECT_NE(after, "");
      return;
    }
    const std::string inside = bytes.substr(0, leave);
    const std::string before_leaving = tmuxScreen(inside);
    EXPECT_NE(before_leaving, "");
    EXPECT_EQ(engineScreen(inside, size_), before_leaving) << "before leaving the alternate screen";
  }

  // Files of several kinds, a text with wide and combining characters, and
  // a repository with branches, a merge and uncommitted changes, all with
  // fixed names, times and authors.
  static constexpr const char* kFixture =
      "export GIT_AUTHOR_NAME=Ada GIT_AUTHOR_EMAIL=ada@example.org GIT_COMMITTER_NAME=Ada "
      "GIT_COMMITTER_EMAIL=ada@example.org GIT_AUTHOR_DATE='2026-01-02T03:04:05Z' "
      "GIT_COMMITTER_DATE='2026-01-02T03:04:05Z' GIT_CONFIG_NOSYSTEM=1 HOME=\"$PWD/../home\" && "
      "git init -q -b main . && "
      "printf 'int main(void) {\\n\\treturn 0;\\n}\\n' > main.c && "
      "printf 'caf\\303\\251 na\\357\\277\\275ve\\n\\344\\270\\255\\346\\226\\207 text\\ne\\314\\201 accent\\n' > "
      "notes.txt && "
      "mkdir -p src docs && touch src/a.h docs/readme.md && printf '#!/bin/sh\\n' > run.sh && chmod +x run.sh && "
      "ln -s main.c link.c && ln -s missing broken && mkfifo pipe && "
      "git add main.c notes.txt src docs run.sh && git commit -q -m 'First commit' && "
      "git checkout -q -b feature && printf 'x\\n' >> notes.txt && git commit -q -am 'Feature: longer notes' && "
      "git checkout -q main && printf '/* one */\\n' >> main.c && git commit -q -am 'Main: a comment' && "
      "git merge -q --no-edit feature && git tag v1.0 && "
      "printf 'int main(void) {\\n\\treturn 1; /* \\344\\270\\255 */\\n}\\n' > main.c && "
      "seq 1 200 | sed 's/^/line /' > long.txt && "
      "for n in 77 78 79 80; do "
      "printf '%*s\\344\\270\\255\\346\\226\\207 e\\314\\201\\tend\\n' $n '' | tr ' ' x; done > wide.txt && "
      "touch -h -d '2026-01-02 03:04:05' * .";

  Size size_;  // of the recording terminal and of the tmux pane
  std::string dir_;
  int sessions_ = 0;
};

TEST_F(ReplayTest, LsWithColours) {
  expectSameScreens(record("ls --color=always -C"));
  expectSameScreens(record("ls --color=always -l -F"));
}

TEST_F(ReplayTest, GitLogAndDiffWithColours) {
  expectSameScreens(record("git log --color=always --graph --decorate --all"));
  expectSameScreens(record("git log --color=always --oneline --graph --decorate --all"));
  expectSameScreens(record("git diff --color=always"));
  expectSameScreens(record("git log --color=always -p -2"));
}

TEST_F(ReplayTest, WideCharactersWrappingAtTheRightEdge) {
  expectSameScreens(record("cat wide.txt"));
  expectSameScreens(record("less wide.txt", {{"end", "q"}}));
  expectSameScreens(record("vim -u NONE -i NONE -N wide.txt", {{"end", ":q!\r"}}));
}

TEST_F(ReplayTest, NarrowTerminalsWrapLongLines) {
  size_ = {33, 9};
  expectSameScreens(record("git log --color=always --graph --decorate --all"));
  expectSameScreens(record("ls --color=always -l"));
  expectSameScreens(record("cat wide.txt notes.txt"));
  expectSameScreens(record("less -R wide.txt", {{"end", "q"}}));
  expectSameScreens(record("vim -u NONE -i NONE -N wide.txt", {{"end", ":q!\r"}}));
}

TEST_F(ReplayTest, VimEditingAFile) {
  expectSameScreens(record("vim -u NONE -i NONE -N -c 'syntax on' -c 'set number ruler' main.c",
                           {{"return", "Goint x = 1; /* \xc3\xa9 \xe4\xb8\xad */\x1b"}, {"\xe4\xb8\xad", ":q!\r"}}));
  // Two windows, scrolled: the scrolling region moves one window's lines.
  expectSameScreens(record("vim -u NONE -i NONE -N -c 'split long.txt' main.c",
                           {{"line 1", "50\x05\x05\x05\x19"}, {"line 5", ":qa!\r"}}));
}

TEST_F(ReplayTest, LessPagingAFile) {
  expectSameScreens(record("less long.txt", {{"line 23", " "}, {"line 46", "/line 1\r"}, {"line 1", "q"}}));
  expectSameScreens(record("git log --color=always -p > log.txt && less -R log.txt", {{"commit", "q"}}));
}

TEST_F(ReplayTest, HtopShowingItsProcessList) {
  expectSameScreens(record("htop -d 100", {{"PID", "q"}}));
  // The tree view, with Unicode lines and with the line-drawing set.
  expectSameScreens(record("htop -d 100 -t", {{"PID", "q"}}));
  expectSameScreens(record("htop -d 100 -t -U", {{"PID", "q"}}));
}

}  // namespace
}  // namespace tvt::testing
