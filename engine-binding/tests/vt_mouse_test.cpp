/*
 * Turns mouse events given in pixels into the reports a program reads. The fixture holds one
 * terminal, encoder and event: track() sets the terminal's tracking mode and hands it to the
 * encoder with the surface size, and encode() sets the event's fields and returns the bytes. Tests
 * that expect a report call track() first, as the encoder reports nothing without it.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "terminal/terminal_handle.h"
#include "vt_mouse_encoder.h"
#include "vt_mouse_event.h"
#include "vt_terminal.h"

namespace {

using vt::MouseAction;
using vt::MouseButton;
using vt::VtMouseEncoder;
using vt::VtMouseEvent;

template <class T>
T made(vt::VtResult<T> result) {
  EXPECT_TRUE(result.ok());
  return std::move(result).value();
}

std::string text_of(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class VtMouseTest : public ::testing::Test {
 protected:
  // A program that asked for the given tracking with SGR reports, on a
  // surface of 80 x 24 cells of 10 x 20 pixels.
  void track(tvt::MouseEvent tracking) {
    tvt::Terminal& t = tvt::TerminalHandle::from(terminal_.handle())->terminal();
    t.flags.setMouseEvent(tracking);
    t.flags.setMouseFormat(tvt::MouseFormat::Sgr);
    // Reads the two flags set above, so it has to come after them.
    encoder_.set_options_from_terminal(terminal_);
    encoder_.set_size({800, 480, 10, 20, 0, 0, 0, 0});
  }
  std::string encode(MouseAction action, std::optional<MouseButton> button, float x, float y, TvtMods mods = 0) {
    event_.set_action(action);
    event_.set_button(button);
    event_.set_position(x, y);
    event_.set_mods(mods);
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(encoder_.encode(event_, out).ok());
    return text_of(out);
  }

  vt::VtTerminal terminal_ = made(vt::VtTerminal::create({80, 24, 0}));
  VtMouseEncoder encoder_ = made(VtMouseEncoder::create());
  VtMouseEvent event_ = made(VtMouseEvent::create());
};

TEST_F(VtMouseTest, WithoutTrackingNothingIsReported) {
  EXPECT_EQ(encode(MouseAction::Press, MouseButton::Left, 5, 5), "");
}

TEST_F(VtMouseTest, PressesAndReleasesInCellsOfTheGivenSize) {
  track(tvt::MouseEvent::Normal);
  EXPECT_EQ(encode(MouseAction::Press, MouseButton::Left, 0, 0), "\x1b[<0;1;1M");
  // 25 / 10 and 45 / 20 both give cell 2, reported as 3 because SGR counts from 1. The final
  // lower-case m marks a release.
  EXPECT_EQ(encode(MouseAction::Release, MouseButton::Left, 25, 45), "\x1b[<0;3;3m");
  // 80 is 64 for button four plus 16 for ctrl.
  EXPECT_EQ(encode(MouseAction::Press, MouseButton::Four, 0, 0, TVT_MODS_CTRL), "\x1b[<80;1;1M");
  EXPECT_EQ(encode(MouseAction::Motion, std::nullopt, 30, 30), "");
}

TEST_F(VtMouseTest, TrackingTheLastCellReportsOneMotionPerCell) {
  track(tvt::MouseEvent::Any);
  encoder_.set_track_last_cell(true);
  // 35 is 32 for motion plus 3 for no button.
  EXPECT_EQ(encode(MouseAction::Motion, std::nullopt, 11, 21), "\x1b[<35;2;2M");
  // 15 / 10 and 25 / 20 still give cell 1 on both axes, so this motion is dropped as a repeat.
  EXPECT_EQ(encode(MouseAction::Motion, std::nullopt, 15, 25), "");
  encoder_.set_track_last_cell(false);
  EXPECT_EQ(encode(MouseAction::Motion, std::nullopt, 15, 25), "\x1b[<35;2;2M");
}

TEST_F(VtMouseTest, DragsBeyondTheSurfaceNeedAButtonHeld) {
  track(tvt::MouseEvent::Button);
  EXPECT_EQ(encode(MouseAction::Motion, MouseButton::Left, 900, 10), "");
  encoder_.set_any_button_pressed(true);
  // x = 900 lies beyond the 800 pixels and is held to the last column, 80.
  EXPECT_EQ(encode(MouseAction::Motion, MouseButton::Left, 900, 10), "\x1b[<32;80;1M");
}

}  // namespace
