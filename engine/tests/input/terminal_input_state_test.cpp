// What the encoders take from a terminal's input state once the terminal
// hands it over.
#include <gtest/gtest.h>

#include "input/key_encode.h"
#include "input/mouse_encoder.h"
#include "input/terminal_input_state.h"

namespace {

using tvt::input::KeyEncoderOptions;
using tvt::input::TerminalInputState;

// With the modes all switched on, a field that fromTerminal fails to copy shows up as false.
TEST(TerminalInputState, KeyOptionsFollowTheModes) {
  TerminalInputState state;
  state.cursorKeyApplication = true;
  state.keypadKeyApplication = true;
  state.ignoreKeypadWithNumlock = true;
  state.altEscPrefix = true;
  state.backarrowKeyMode = true;
  state.modifyOtherKeysState2 = true;
  state.kittyFlags = 0xE5;  // only the low five bits are flags
  KeyEncoderOptions o = KeyEncoderOptions::fromTerminal(state);
  EXPECT_TRUE(o.cursorKeyApplication);
  EXPECT_TRUE(o.keypadKeyApplication);
  EXPECT_TRUE(o.ignoreKeypadWithNumlock);
  EXPECT_TRUE(o.altEscPrefix);
  EXPECT_TRUE(o.backarrowKeyMode);
  EXPECT_TRUE(o.modifyOtherKeysState2);
  // 0xE5 is 1110 0101 in binary; keeping the low five bits leaves 0 0101, which is 5.
  EXPECT_EQ(o.kittyFlags, 0x05);
  // Stays 0 although the modes above are all on.
  EXPECT_EQ(o.macosOptionAsAlt, 0);

  // A default state has cursor key application mode off, so arrow up takes the CSI form ESC [ A
  // and not ESC O A.
  KeyEncoderOptions off = KeyEncoderOptions::fromTerminal(TerminalInputState{});
  tvt::input::KeyEvent up;
  up.key = TVT_KEY_ARROW_UP;
  EXPECT_EQ(tvt::testing::encodeKey(off, up), "\x1b[A");
}

TEST(TerminalInputState, MouseModesReplaceTheEncodersAndForgetTheLastCell) {
  tvt::input::MouseEncoder encoder;
  bool on = true;
  // Without this option the repeated motion below would be reported again, since it never leaves
  // its cell.
  encoder.set(TVT_MOUSE_ENCODER_OPT_TRACK_LAST_CELL, &on);
  TerminalInputState state;
  state.mouseTracking = TVT_MOUSE_TRACKING_ANY;
  state.mouseFormat = TVT_MOUSE_FORMAT_SGR;
  encoder.setFromTerminal(state);

  tvt::input::MouseEvent motion;
  motion.action = TVT_MOUSE_ACTION_MOTION;
  auto encode = [&] {
    uint8_t buf[32];
    size_t len = 0;
    EXPECT_EQ(encoder.encode(motion, buf, sizeof(buf), &len), TVT_SUCCESS);
    return std::string(reinterpret_cast<char*>(buf), len);
  };
  // In SGR reports 35 is 32 for motion plus 3 for no button, and cells count from 1.
  EXPECT_EQ(encode(), "\x1b[<35;1;1M");
  // A suppressed report is still a success, with length 0.
  EXPECT_EQ(encode(), "");
  encoder.setFromTerminal(state);  // the same modes, copied again
  // Copying dropped the remembered cell even though no mode changed.
  EXPECT_EQ(encode(), "\x1b[<35;1;1M");
}

// A null handle changes nothing.
TEST(TerminalInputState, UnreadableTerminalLeavesTheStateAlone) {
  TerminalInputState state;
  // A non-default value, so that a reset would be noticed.
  state.kittyFlags = 9;
  EXPECT_EQ(tvt::input::readTerminalInputState(nullptr, state), TVT_INVALID_VALUE);
  EXPECT_EQ(state.kittyFlags, 9);
}

}  // namespace
