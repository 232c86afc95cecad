// A mouse encoder and event through the C interface, for case tables.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tvt/tvt.h"

namespace tvt::testing {

// Gives each test a fresh encoder and event, so no options or last reported cell carry over
// between tests. Within a test, options stay in force until they are set again. The members are
// public so that free functions and lambdas can drive the fixture too.
class MouseFixture : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_EQ(tvt_mouse_encoder_new(nullptr, &encoder_), TVT_SUCCESS);
    ASSERT_EQ(tvt_mouse_event_new(nullptr, &event_), TVT_SUCCESS);
  }
  // GoogleTest runs this even when SetUp failed, so a handle may still be null here; both free
  // functions accept that.
  void TearDown() override {
    tvt_mouse_event_free(event_);
    tvt_mouse_encoder_free(encoder_);
  }

  // Tracking is set before format, and tests that check the order of log lines rely on it.
  void setMode(TvtMouseTracking tracking, TvtMouseFormat format) {
    tvt_mouse_encoder_setopt(encoder_, TVT_MOUSE_ENCODER_OPT_EVENT, &tracking);
    tvt_mouse_encoder_setopt(encoder_, TVT_MOUSE_ENCODER_OPT_FORMAT, &format);
  }
  void setBool(TvtMouseEncoderOption option, bool value) {
    tvt_mouse_encoder_setopt(encoder_, option, &value);
  }
  // A screen of width x height pixels in cells of cell x cell pixels.
  void setSize(uint32_t width, uint32_t height, uint32_t cell, uint32_t padTop = 0,
               uint32_t padBottom = 0, uint32_t padRight = 0, uint32_t padLeft = 0) {
    // The record starts with its own size, which the encoder checks before it accepts the rest.
    TvtMouseEncoderSize size{sizeof(TvtMouseEncoderSize), width, height, cell, cell,
                             padTop, padBottom, padRight, padLeft};
    tvt_mouse_encoder_setopt(encoder_, TVT_MOUSE_ENCODER_OPT_SIZE, &size);
  }
  void setEvent(TvtMouseAction action, TvtMouseButton button, float x, float y,
                TvtMods mods = 0) {
    tvt_mouse_event_set_action(event_, action);
    // The unknown button stands for no button at all, so it clears the field instead of storing a
    // value.
    if (button == TVT_MOUSE_BUTTON_UNKNOWN) {
      tvt_mouse_event_clear_button(event_);
    } else {
      tvt_mouse_event_set_button(event_, button);
    }
    tvt_mouse_event_set_position(event_, TvtMousePosition{x, y});
    tvt_mouse_event_set_mods(event_, mods);
  }
  // Encodes the event as it was last set. An event that is not reported still has to succeed, and
  // gives an empty string.
  std::string encode() {
    uint8_t buf[64];
    size_t len = 0;
    EXPECT_EQ(tvt_mouse_encoder_encode(encoder_, event_, buf, sizeof(buf), &len), TVT_SUCCESS);
    return std::string(reinterpret_cast<char*>(buf), len);
  }
  // Replaces the whole event first, modifiers included, so nothing is left from an earlier call.
  std::string encode(TvtMouseAction action, TvtMouseButton button, float x, float y,
                     TvtMods mods = 0) {
    setEvent(action, button, x, y, mods);
    return encode();
  }

  TvtMouseEncoder* encoder_ = nullptr;
  TvtMouseEvent* event_ = nullptr;
};

}  // namespace tvt::testing
