// Plain text of the active area equals what tmux, as a reference terminal,
// shows for the same program output at the same size (capture-pane -p
// trims trailing spaces, so the formatter trims too).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "formatter/formatter_fixture.h"
#include "support/pty_process.h"

namespace tvt::testing {
namespace {

constexpr uint16_t kCols = 80;
constexpr uint16_t kRows = 24;
constexpr std::string_view kEndMark = "@@corpus-end@@";

// The corpus: real programs' output on a terminal of the test's size,
// ending with the end mark on a line of its own.
constexpr const char* kPrograms[] = {
    "ls -l --color=always /usr/include | head -40",
    "seq 1 12; printf '\\344\\270\\255\\346\\226\\207 wide, e\\314\\201 combined\\n'",
    "printf 'abc\\rX\\ttab\\tstops\\n'; printf '%0150d\\n' 0; printf '\\033[1;31mred\\033[0m plain   \\n'",
    "printf 'top\\033[5;10Hplaced\\033[2;1H\\033[Kcleared row\\033[10;1H'",
};

std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char chunk[4096];
  while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
  pclose(pipe);
  return out;
}

std::string withoutTrailingLineFeeds(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

class TmuxCaptureTest : public FormatterTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    make(kCols, kRows);
    socket = "tolmo-formatter-" + std::to_string(getpid());
    dir = ::testing::TempDir() + socket;
    ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0) << "create " << dir;
    std::ofstream(dir + "/tmux.conf") << "set -g status off\n";
  }
  void TearDown() override {
    std::system(("tmux -L " + socket + " kill-server 2>/dev/null").c_str());
    std::system(("rm -rf " + dir).c_str());
    FormatterTest::TearDown();
  }

  std::string corpus(const char* program) {
    PtyProcess proc({"/bin/sh", "-c", std::string(program) + "; echo; echo '" + std::string(kEndMark) + "'"},
                    kRows, kCols);
    EXPECT_EQ(proc.error(), "");
    EXPECT_TRUE(proc.readToEnd(std::chrono::seconds(20))) << "program output: " << program;
    return proc.output();
  }

  // What tmux shows once it has taken in the whole corpus.
  std::string tmuxScreen(const std::string& bytes) {
    const std::string file = dir + "/corpus";
    std::ofstream(file, std::ios::binary) << bytes;
    const std::string tmux = "tmux -L " + socket + " -f " + dir + "/tmux.conf ";
    const std::string start = tmux + "new-session -d -x " + std::to_string(kCols) + " -y " + std::to_string(kRows) +
                              " 'cat " + file + "; exec sleep 600'";
    EXPECT_EQ(std::system(start.c_str()), 0) << start;
    // tmux takes in the pane's output on its own time; it has all of it once
    // the end mark shows.
    for (int attempt = 0; attempt < 600; ++attempt) {
      const std::string screen = run(tmux + "capture-pane -p");
      if (screen.find(kEndMark) != std::string::npos) return screen;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "tmux never showed the end of the corpus";
    return {};
  }

  std::string activeAreaText() {
    const Pin top_left = *screen().pages().pin(Point{PointTag::Active, 0, 0});
    const Pin bottom_right = *screen().pages().pin(Point{PointTag::Active, kCols - 1, kRows - 1});
    TvtSelection selection{sizeof(TvtSelection),
                           {sizeof(TvtGridRef), top_left.node, top_left.x, top_left.y},
                           {sizeof(TvtGridRef), bottom_right.node, bottom_right.x, bottom_right.y},
                           false};
    TvtFormatterTerminalOptions options = optionsFor(TVT_FORMATTER_FORMAT_PLAIN);
    options.trim = true;
    options.selection = &selection;
    return format(options);
  }

  std::string socket;
  std::string dir;
};

TEST_P(TmuxCaptureTest, PlainTextMatchesTmux) {
  const std::string bytes = corpus(GetParam());
  ASSERT_NE(bytes.find(kEndMark), std::string::npos);
  tvt_terminal_vt_write(handle, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  EXPECT_EQ(activeAreaText(), withoutTrailingLineFeeds(tmuxScreen(bytes)));
}

INSTANTIATE_TEST_SUITE_P(Corpus, TmuxCaptureTest, ::testing::ValuesIn(kPrograms));

}  // namespace
}  // namespace tvt::testing
