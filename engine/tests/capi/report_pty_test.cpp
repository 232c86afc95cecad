// A program on a real pseudo-terminal asks for a mode report and the text
// area size; the terminal's replies go back to its input through the host's
// write-back callback and the program prints what it received.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "support/pty_process.h"
#include "tvt/tvt.h"

namespace {

using namespace std::chrono_literals;

// Asks, reads the two replies in raw mode and prints them in hex.
constexpr const char* kAsker = R"PY(
import os, tty
tty.setraw(0)
os.write(1, b"\x1b[?2004$p\x1b[18t")
got = b""
while got.count(b"y") < 1 or not got.endswith(b"t"):
    chunk = os.read(0, 64)
    if not chunk:
        break
    got += chunk
os.write(1, b"GOT " + got.hex().encode() + b" END\r\n")
)PY";

bool windowSize(TvtTerminal*, void*, TvtSizeReportSize* out) {
  *out = {24, 80, 8, 16};
  return true;
}

void sendBack(TvtTerminal*, void* userdata, const uint8_t* bytes, uint64_t len) {
  static_cast<std::string*>(userdata)->append(reinterpret_cast<const char*>(bytes), len);
}

TEST(ReportPty, ProgramReceivesTheExactReplies) {
  tvt::testing::PtyProcess program({"python3", "-c", kAsker}, 24, 80);
  ASSERT_TRUE(program.error().empty()) << program.error();
  TvtTerminal* term = nullptr;
  ASSERT_EQ(tvt_terminal_new(nullptr, &term, TvtTerminalOptions{80, 24, 0}), TVT_SUCCESS);
  const std::unique_ptr<TvtTerminal, void (*)(TvtTerminal*)> owned(term, &tvt_terminal_free);
  std::string replies;
  ASSERT_EQ(tvt_terminal_set(term, TVT_TERMINAL_OPT_USERDATA, &replies), TVT_SUCCESS);
  ASSERT_EQ(tvt_terminal_set(term, TVT_TERMINAL_OPT_WRITE_PTY, reinterpret_cast<const void*>(&sendBack)),
            TVT_SUCCESS);

  ASSERT_EQ(tvt_terminal_set(term, TVT_TERMINAL_OPT_SIZE, reinterpret_cast<const void*>(&windowSize)), TVT_SUCCESS);

  ASSERT_TRUE(program.readUntil("\x1b[18t", 10s)) << program.output();
  const std::string& asked = program.output();
  tvt_terminal_vt_write(term, reinterpret_cast<const uint8_t*>(asked.data()), asked.size());
  EXPECT_EQ(replies, "\x1b[?2004;2$y\x1b[8;24;80t");
  ASSERT_TRUE(program.write(replies));
  ASSERT_TRUE(program.readUntil(" END", 10s)) << program.output();

  std::string hex;
  for (unsigned char c : std::string("\x1b[?2004;2$y\x1b[8;24;80t")) {
    static constexpr char kDigits[] = "0123456789abcdef";
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  EXPECT_NE(program.output().find("GOT " + hex + " END"), std::string::npos) << program.output();
  EXPECT_EQ(program.wait(10s), 0);
}

}  // namespace
