// A program on a real pseudo-terminal asks for normal tracking with SGR
// reports, as mouse-aware programs do, and decodes what reaches its input.
// The encoder is set up from the modes the program actually sent.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

#include "support/pty_process.h"
#include "tvt/tvt.h"

namespace {

using namespace std::chrono_literals;

// Reads N SGR mouse reports in raw mode and prints one line for each.
constexpr const char* kDecoder = R"PY(
import os, re, sys, tty
tty.setraw(0)
os.write(1, b"\x1b[?1000;1006h")
os.write(1, b"READY\r\n")
pattern = re.compile(rb"\x1b\[<(\d+);(\d+);(\d+)([Mm])")
pending, seen, want = b"", 0, int(sys.argv[1])
while seen < want:
    chunk = os.read(0, 1024)
    if not chunk:
        break
    pending += chunk
    while (m := pattern.search(pending)) is not None:
        code, x, y = int(m[1]), int(m[2]), int(m[3])
        kind = "motion" if code & 32 else ("press" if m[4] == b"M" else "release")
        os.write(1, f"{kind} button={code & 0xC3} mods={code & 28} at {x},{y}\r\n".encode())
        pending = pending[m.end():]
        seen += 1
os.write(1, b"\x1b[?1000;1006l")
os.write(1, b"DONE\r\n")
)PY";

// The tracking mode and format a DECSET of mouse modes selects.
void applyModes(std::string_view params, TvtMouseTracking& tracking, TvtMouseFormat& format) {
  // Takes one number per round, so 1000;1006 first sets the tracking and then the format. Numbers
  // not listed here are skipped, a later match overrides an earlier one, and whatever is not
  // mentioned keeps the caller's value.
  while (!params.empty()) {
    size_t end = params.find(';');
    std::string_view mode = params.substr(0, end);
    if (mode == "9") tracking = TVT_MOUSE_TRACKING_X10;
    if (mode == "1000") tracking = TVT_MOUSE_TRACKING_NORMAL;
    if (mode == "1002") tracking = TVT_MOUSE_TRACKING_BUTTON;
    if (mode == "1003") tracking = TVT_MOUSE_TRACKING_ANY;
    if (mode == "1005") format = TVT_MOUSE_FORMAT_UTF8;
    if (mode == "1006") format = TVT_MOUSE_FORMAT_SGR;
    if (mode == "1015") format = TVT_MOUSE_FORMAT_URXVT;
    if (mode == "1016") format = TVT_MOUSE_FORMAT_SGR_PIXELS;
    params = end == std::string_view::npos ? std::string_view() : params.substr(end + 1);
  }
}

// Holds an encoder with a fixed grid but no tracking mode: the test sets tracking and format only
// after it has read them from the program's output. Until then no event would be reported.
class MousePty : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(tvt_mouse_encoder_new(nullptr, &encoder_), TVT_SUCCESS);
    ASSERT_EQ(tvt_mouse_event_new(nullptr, &event_), TVT_SUCCESS);
    // 80 x 24 cells of 8 x 16 pixels.
    TvtMouseEncoderSize size{sizeof(TvtMouseEncoderSize), 640, 384, 8, 16, 0, 0, 0, 0};
    tvt_mouse_encoder_setopt(encoder_, TVT_MOUSE_ENCODER_OPT_SIZE, &size);
  }
  void TearDown() override {
    tvt_mouse_event_free(event_);
    tvt_mouse_encoder_free(encoder_);
  }

  // Builds the event anew and returns its report, which is empty when the mode does not track the
  // event, so appending it to the input is harmless.
  std::string report(TvtMouseAction action, TvtMouseButton button, float x, float y,
                     TvtMods mods = 0) {
    tvt_mouse_event_set_action(event_, action);
    if (button == TVT_MOUSE_BUTTON_UNKNOWN) {
      tvt_mouse_event_clear_button(event_);
    } else {
      tvt_mouse_event_set_button(event_, button);
    }
    tvt_mouse_event_set_mods(event_, mods);
    tvt_mouse_event_set_position(event_, TvtMousePosition{x, y});
    uint8_t buf[32];
    size_t len = 0;
    EXPECT_EQ(tvt_mouse_encoder_encode(encoder_, event_, buf, sizeof(buf), &len), TVT_SUCCESS);
    return std::string(reinterpret_cast<char*>(buf), len);
  }

  TvtMouseEncoder* encoder_ = nullptr;
  TvtMouseEvent* event_ = nullptr;
};

// The data makes a full circle: the program's mode request configures the encoder, the encoder's
// reports go to the program's input, and the lines the program prints show what it decoded.
TEST_F(MousePty, ProgramDecodesTheSgrReports) {
  // The program stops after 4 reports. Five events are encoded below, but the motion is not
  // tracked and adds no bytes.
  tvt::testing::PtyProcess program({"python3", "-c", kDecoder, "4"});
  ASSERT_EQ(program.error(), "");
  // READY is printed after raw mode is on and the modes are requested, so the request is in the
  // output by now and the terminal will pass the reports through unchanged.
  ASSERT_TRUE(program.readUntil("READY", 10s)) << program.output();

  const std::string& out = program.output();
  size_t set = out.find("\x1b[?");
  ASSERT_NE(set, std::string::npos);
  size_t h = out.find('h', set);
  ASSERT_NE(h, std::string::npos);
  // Start from values other than the expected ones, so the assertions below hold only if the
  // program's request selected them.
  TvtMouseTracking tracking = TVT_MOUSE_TRACKING_NONE;
  TvtMouseFormat format = TVT_MOUSE_FORMAT_X10;
  // Skips the three bytes ESC [ ? and stops before the h, which leaves 1000;1006.
  applyModes(std::string_view(out).substr(set + 3, h - set - 3), tracking, format);
  ASSERT_EQ(tracking, TVT_MOUSE_TRACKING_NORMAL);
  ASSERT_EQ(format, TVT_MOUSE_FORMAT_SGR);
  tvt_mouse_encoder_setopt(encoder_, TVT_MOUSE_ENCODER_OPT_EVENT, &tracking);
  tvt_mouse_encoder_setopt(encoder_, TVT_MOUSE_ENCODER_OPT_FORMAT, &format);

  std::string input;
  input += report(TVT_MOUSE_ACTION_PRESS, TVT_MOUSE_BUTTON_LEFT, 36, 40);      // cell 4, 2
  input += report(TVT_MOUSE_ACTION_MOTION, TVT_MOUSE_BUTTON_LEFT, 100, 40);    // not tracked
  input += report(TVT_MOUSE_ACTION_RELEASE, TVT_MOUSE_BUTTON_LEFT, 100, 40);   // cell 12, 2
  // The last pixel of the surface: 639 / 8 is 79 and 383 / 16 is 23, reported 1-based as 80,24.
  // The code is 2 + 16 = 18, which the program splits into button 2 and mods 16.
  input += report(TVT_MOUSE_ACTION_PRESS, TVT_MOUSE_BUTTON_RIGHT, 639, 383, TVT_MODS_CTRL);
  // Code 64 + 4 = 68; the mask 0xC3 keeps the 64 as the button and the mask 28 keeps the 4 for
  // Shift.
  input += report(TVT_MOUSE_ACTION_PRESS, TVT_MOUSE_BUTTON_FOUR, 0, 0, TVT_MODS_SHIFT);
  // All reports go out in one write. The program collects its input in a buffer, so it does not
  // matter how its reads divide them.
  ASSERT_TRUE(program.write(input));
  ASSERT_TRUE(program.readUntil("DONE", 10s)) << program.output();

  // The 7 is the length of READY and its line end, so only what follows it is compared.
  std::string decoded = program.output().substr(program.output().find("READY\r\n") + 7);
  // An exact match also shows that the reports were not echoed and that nothing was decoded for
  // the untracked motion.
  EXPECT_EQ(decoded,
            "press button=0 mods=0 at 5,3\r\n"
            "release button=0 mods=0 at 13,3\r\n"
            "press button=2 mods=16 at 80,24\r\n"
            "press button=64 mods=4 at 1,1\r\n"
            "\x1b[?1000;1006lDONE\r\n");
  EXPECT_EQ(program.wait(10s), 0);
}

}  // namespace
