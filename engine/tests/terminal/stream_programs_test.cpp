// Real programs' output through the engine: the sequences tput writes for
// TERM=xterm-256color, and programs on a pseudo-terminal whose questions the
// engine answers through the host, as a tab does.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "support/pty_process.h"
#include "terminal/stream_fixture.h"

namespace tvt::testing {
namespace {

// What `tput <capability>` writes for xterm-256color; empty when it failed.
std::string tput(const std::string& capability) {
  // TERM is set inside the command, so the terminal that the tests run in does not matter. The
  // capability goes to the shell unquoted, which lets a string such as "cup 2 3" carry its
  // parameters.
  const std::string command = "TERM=xterm-256color tput " + capability;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buf[256];
  // The bytes are appended by count until fread returns 0, since a sequence need not end in a
  // newline.
  for (size_t n; (n = fread(buf, 1, sizeof(buf), pipe)) > 0;) out.append(buf, n);
  // A failing exit status discards whatever was read, so run stops at the empty string instead of
  // feeding partial output.
  if (pclose(pipe) != 0) return {};
  return out;
}

class ProgramsTest : public StreamTest {
 protected:
  // Ten columns by five rows of "aaaaaaaaaa" to "eeeeeeeeee".
  void fill() {
    // Opens a new terminal each time, so scroll margins and a saved cursor from an earlier case
    // are gone.
    open(10, 5);
    for (char c = 'a'; c <= 'e'; ++c) {
      write(std::string(10, c));
      // No line break follows the last row, as it would scroll the "a" row off the screen. The
      // cursor therefore stays at column 9 of row 4, which the indn and rin cases expect.
      if (c != 'e') write("\r\n");
    }
  }
  void run(const std::vector<std::string>& capabilities) {
    for (const std::string& capability : capabilities) {
      const std::string bytes = tput(capability);
      // Returns from run only; the calling test goes on with its checks and fails. Without this a
      // missing capability would look like a sequence with no effect.
      ASSERT_FALSE(bytes.empty()) << "tput " << capability;
      write(bytes);
    }
  }
};

TEST_F(ProgramsTest, TputEditingAndMotion) {
  struct Case {
    std::vector<std::string> capabilities;
    const char* screen;
    uint16_t x, y;
  };
  // cup takes row and then column, counted from 0, while the cases list x and then y: "cup 2 3"
  // gives 3, 2. The csr cases move the cursor afterwards because setting margins sends it home;
  // with rows 1 to 3 as the region, "a" and "e" stay put. el1 clears up to and including the
  // cursor, four columns here. In the rep case 65 is the code of "A".
  const Case cases[] = {
      {{"cup 2 3"}, "aaaaaaaaaa\nbbbbbbbbbb\ncccccccccc\ndddddddddd\neeeeeeeeee", 3, 2},
      {{"cup 2 3", "el"}, "aaaaaaaaaa\nbbbbbbbbbb\nccc\ndddddddddd\neeeeeeeeee", 3, 2},
      {{"cup 2 3", "el1"}, "aaaaaaaaaa\nbbbbbbbbbb\n    cccccc\ndddddddddd\neeeeeeeeee", 3, 2},
      {{"cup 2 3", "ed"}, "aaaaaaaaaa\nbbbbbbbbbb\nccc", 3, 2},
      {{"clear"}, "", 0, 0},
      {{"csr 1 3", "cup 3 0", "ind"}, "aaaaaaaaaa\ncccccccccc\ndddddddddd\n\neeeeeeeeee", 0, 3},
      {{"csr 1 3", "cup 1 4", "ri"}, "aaaaaaaaaa\n\nbbbbbbbbbb\ncccccccccc\neeeeeeeeee", 4, 1},
      {{"cup 0 0", "ri"}, "\naaaaaaaaaa\nbbbbbbbbbb\ncccccccccc\ndddddddddd", 0, 0},
      {{"cup 1 0", "il 2"}, "aaaaaaaaaa\n\n\nbbbbbbbbbb\ncccccccccc", 0, 1},
      {{"cup 1 0", "dl 2"}, "aaaaaaaaaa\ndddddddddd\neeeeeeeeee", 0, 1},
      {{"cup 0 2", "ech 3"}, "aa   aaaaa\nbbbbbbbbbb\ncccccccccc\ndddddddddd\neeeeeeeeee", 2, 0},
      {{"cup 0 2", "ich 2"}, "aa  aaaaaa\nbbbbbbbbbb\ncccccccccc\ndddddddddd\neeeeeeeeee", 2, 0},
      {{"cup 0 2", "dch 2"}, "aaaaaaaa\nbbbbbbbbbb\ncccccccccc\ndddddddddd\neeeeeeeeee", 2, 0},
      {{"indn 2"}, "cccccccccc\ndddddddddd\neeeeeeeeee", 9, 4},
      {{"rin 2"}, "\n\naaaaaaaaaa\nbbbbbbbbbb\ncccccccccc", 9, 4},
      {{"cup 2 3", "hpa 7"}, "aaaaaaaaaa\nbbbbbbbbbb\ncccccccccc\ndddddddddd\neeeeeeeeee", 7, 2},
      {{"cup 2 3", "vpa 4"}, "aaaaaaaaaa\nbbbbbbbbbb\ncccccccccc\ndddddddddd\neeeeeeeeee", 3, 4},
      {{"cup 2 3", "sc", "home", "rc"}, "aaaaaaaaaa\nbbbbbbbbbb\ncccccccccc\ndddddddddd\neeeeeeeeee", 3, 2},
      {{"cup 2 3", "cuu 2", "cuf 3"}, "aaaaaaaaaa\nbbbbbbbbbb\ncccccccccc\ndddddddddd\neeeeeeeeee", 6, 0},
      {{"cup 4 0", "rep 65 3"}, "aaaaaaaaaa\nbbbbbbbbbb\ncccccccccc\ndddddddddd\nAAAeeeeeee", 3, 4},
  };
  for (const Case& c : cases) {
    fill();
    // Created after fill, so only the sequences under test can put text in the log.
    LogCapture capture;
    run(c.capabilities);
    // The last capability is the one under test; those before it only prepare the cursor or the
    // margins.
    const std::string name = c.capabilities.back();
    EXPECT_EQ(screenText(), c.screen) << name;
    EXPECT_EQ(cursor().x, c.x) << name;
    EXPECT_EQ(cursor().y, c.y) << name;
    EXPECT_EQ(capture.joined(), "") << name;
  }
}

TEST_F(ProgramsTest, TputAlternateScreenKeepsThePrimary) {
  fill();
  // The cursor is placed first, so that the return to the primary screen has a position to bring
  // back.
  run({"cup 2 3", "smcup"});
  EXPECT_EQ(terminal().screens.activeKey(), ScreenKey::Alternate);
  EXPECT_EQ(screenText(), "");
  // Printing moves the cursor of the alternate screen, which must not affect the position restored
  // by rmcup.
  write("alt");
  run({"rmcup"});
  EXPECT_EQ(terminal().screens.activeKey(), ScreenKey::Primary);
  EXPECT_EQ(rowText(0), "aaaaaaaaaa");
  EXPECT_EQ(cursor().x, 3);
  EXPECT_EQ(cursor().y, 2);
}

TEST_F(ProgramsTest, TputRenditionAndModes) {
  LogCapture capture;
  run({"setaf 196", "bold"});
  write("R");
  // sgr0 has to clear bold and the foreground before the new attributes; the exact comparison of
  // the second style would show anything left over.
  run({"sgr0", "setab 4", "smul"});
  write("U");
  run({"sgr0"});
  write("n");
  Style red;
  red.fg_color = StyleColor::index(196);
  red.set(style_flag::kBold, true);
  EXPECT_EQ(styleAt(0, 0), red);
  Style underlined;
  underlined.bg_color = StyleColor::index(4);
  underlined.setUnderline(Underline::Single);
  EXPECT_EQ(styleAt(1, 0), underlined);
  EXPECT_EQ(styleAt(2, 0), Style{});

  run({"civis", "smkx"});
  EXPECT_FALSE(terminal().modes.get(mode::kCursorVisible));
  // smkx switches on both application cursor keys, mode 1, and the application keypad, which is
  // held as mode 66 although the program sets it with an escape of its own. rmkx undoes both.
  EXPECT_TRUE(terminal().modes.get(1));
  EXPECT_TRUE(terminal().modes.get(66));
  run({"cnorm", "rmkx", "flash"});
  EXPECT_TRUE(terminal().modes.get(mode::kCursorVisible));
  EXPECT_FALSE(terminal().modes.get(1));
  EXPECT_FALSE(terminal().modes.get(66));
  // flash reverses the screen and turns it back within one string, so the mode has to be off at
  // the end.
  EXPECT_FALSE(terminal().modes.get(mode::kReverseColors));
  EXPECT_EQ(capture.joined(), "");
}

// A program on a pseudo-terminal, with the engine as its terminal: replies
// go back to the program as its input, as a tab's writer sends them.
class PtyHarness : public StreamTest {
 protected:
  // Reads until needle, feeding everything new to the engine and the
  // engine's replies back to the program.
  bool pump(PtyProcess& program, std::string_view needle) {
    // What has arrived is fed to the engine even when the needle was not found in time, so the
    // screen shows how far the program came.
    const bool found = program.readUntil(needle, std::chrono::seconds(10));
    // output() holds all that the program has written so far; only the part after fed_ is new.
    // Feeding it again would repeat its effects and its replies.
    write(std::string_view(program.output()).substr(fed_));
    fed_ = program.output().size();
    for (const std::string& reply : host_.replies) EXPECT_TRUE(program.write(reply));
    // Cleared once sent, or the next call would send the same replies again as input.
    host_.replies.clear();
    return found;
  }
  // Bytes of the program's output already fed. It is never reset, so a test can drive only one
  // program through pump.
  size_t fed_ = 0;
};

TEST_F(PtyHarness, ShellReadReceivesCursorPositionAndDeviceAttributes) {
  // Each read takes the reply up to its last letter, R or c, and drops that letter, with echo off
  // so that the reply is not drawn. %q then prints the result with ESC as \E, so it can be
  // compared as screen text.
  PtyProcess program({"bash", "--norc", "--noprofile", "-c",
                      "printf 'ab\\033[6n'; IFS= read -rsd R cpr; "
                      "printf '\\033[c'; IFS= read -rsd c da; "
                      "printf '\\r\\nCPR=%q DA=%q END\\r\\n' \"$cpr\" \"$da\""});
  ASSERT_EQ(program.error(), "");
  // Waits for the query itself: the shell is blocked until the engine's reply arrives, so each
  // question needs its own pump.
  ASSERT_TRUE(pump(program, "\x1b[6n"));
  ASSERT_TRUE(pump(program, "\x1b[c"));
  ASSERT_TRUE(pump(program, " END"));
  // After "ab" the cursor is in column 3 of row 1, hence 1;3. The final letters are missing
  // because read used them as delimiters.
  EXPECT_EQ(rowText(1), "CPR=$'\\E[1;3' DA=$'\\E[?62;22' END");
  EXPECT_EQ(program.wait(std::chrono::seconds(10)), 0);
}

TEST_F(PtyHarness, VimStartsEditsAndQuitsWithoutUnservedSequences) {
  // mkdtemp writes the final name into this array, so it cannot be a string literal.
  char dir_template[] = "/tmp/tolmo-vim-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string file = std::string(dir_template) + "/note.txt";
  LogCapture capture;
  {
    // These options keep user settings, plugins and the viminfo file out of the run, so the
    // sequences do not depend on the account.
    PtyProcess program({"env", "TERM=xterm-256color", "vim", "-N", "-u", "DEFAULTS", "-i", "NONE", "--noplugin",
                        file});
    ASSERT_EQ(program.error(), "");
    // Vim shows this for a file that does not exist yet, a sign that it has started and drawn its
    // screen.
    ASSERT_TRUE(pump(program, "[New]"));
    // "i" enters insert mode and the final ESC leaves it, so that the later ":wq" is read as a
    // command.
    ASSERT_TRUE(program.write("ihello from vim\x1b"));
    ASSERT_TRUE(pump(program, "hello from vim"));
    EXPECT_EQ(rowText(0), "hello from vim");
    ASSERT_TRUE(program.write(":wq\r"));
    program.readToEnd(std::chrono::seconds(10));
    // readToEnd only collects the output. This call feeds it to the engine, which needs the exit
    // sequences to get back to the primary screen.
    pump(program, "");
    EXPECT_EQ(program.wait(std::chrono::seconds(10)), 0);
  }
  FILE* written = fopen(file.c_str(), "r");
  ASSERT_NE(written, nullptr);
  // Zeroed, so the comparison below still has a terminated string if fgets reads nothing.
  char line[64] = {};
  EXPECT_NE(fgets(line, sizeof(line), written), nullptr);
  fclose(written);
  EXPECT_STREQ(line, "hello from vim\n");
  // The file goes first, because rmdir removes only an empty directory.
  std::remove(file.c_str());
  rmdir(dir_template);
  // Vim's start-up and exit sequences are all served. (It also pushes the
  // icon title with CSI 22 ; 1 t, which the title stack refuses with a
  // warning, and sends CSI 0 % m, which has no meaning here.)
  for (const LogPiece& piece : capture.pieces()) {
    EXPECT_EQ(piece.message.find("unimplemented"), std::string::npos) << piece.scope << ": " << piece.message;
  }
  EXPECT_EQ(terminal().screens.activeKey(), ScreenKey::Primary);
}

}  // namespace
}  // namespace tvt::testing
