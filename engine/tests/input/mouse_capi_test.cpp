/*
 * Exercises the C interface of mouse events and encoders: their defaults, round trips through the
 * accessors, allocation through a host allocator, and null handles or arguments. The event tests
 * create and free their own handles, while the encoder tests use the encoder and event that
 * MouseFixture builds before each test. Encoded results are compared as byte strings; an empty
 * string means that the call succeeded and had nothing to report.
 */
#include <gtest/gtest.h>

#include "input/mouse_encode.h"
#include "support/test_allocator.h"
#include "tvt/tvt.h"

namespace {

using tvt::testing::CountingAllocator;
using tvt::testing::FailingAllocator;

TEST(MouseEventCapi, StartsAsAPressWithoutButton) {
  TvtMouseEvent* e = nullptr;
  ASSERT_EQ(tvt_mouse_event_new(nullptr, &e), TVT_SUCCESS);
  EXPECT_EQ(tvt_mouse_event_get_action(e), TVT_MOUSE_ACTION_PRESS);
  // A marker value: when no button is set, the getter must return false and leave the caller's
  // variable alone.
  TvtMouseButton button = 77;
  EXPECT_FALSE(tvt_mouse_event_get_button(e, &button));
  EXPECT_EQ(button, 77);
  EXPECT_EQ(tvt_mouse_event_get_mods(e), 0);
  TvtMousePosition p = tvt_mouse_event_get_position(e);
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(p.y, 0.0f);
  tvt_mouse_event_free(e);
}

TEST(MouseEventCapi, AccessorsKeepWhatWasSet) {
  TvtMouseEvent* e = nullptr;
  ASSERT_EQ(tvt_mouse_event_new(nullptr, &e), TVT_SUCCESS);
  tvt_mouse_event_set_action(e, TVT_MOUSE_ACTION_MOTION);
  tvt_mouse_event_set_button(e, TVT_MOUSE_BUTTON_NINE);
  tvt_mouse_event_set_mods(e, TVT_MODS_CTRL | TVT_MODS_ALT);
  // Both numbers are exact in binary floating point, so the plain equality checks below are sound.
  tvt_mouse_event_set_position(e, TvtMousePosition{12.5f, -3.25f});
  EXPECT_EQ(tvt_mouse_event_get_action(e), TVT_MOUSE_ACTION_MOTION);
  TvtMouseButton button = 0;
  EXPECT_TRUE(tvt_mouse_event_get_button(e, &button));
  EXPECT_EQ(button, TVT_MOUSE_BUTTON_NINE);
  // A null out pointer is allowed and turns the getter into a mere question whether a button is
  // set.
  EXPECT_TRUE(tvt_mouse_event_get_button(e, nullptr));
  EXPECT_EQ(tvt_mouse_event_get_mods(e), TVT_MODS_CTRL | TVT_MODS_ALT);
  TvtMousePosition p = tvt_mouse_event_get_position(e);
  EXPECT_EQ(p.x, 12.5f);
  EXPECT_EQ(p.y, -3.25f);
  tvt_mouse_event_clear_button(e);
  EXPECT_FALSE(tvt_mouse_event_get_button(e, &button));
  tvt_mouse_event_free(e);
}

TEST(MouseObjectsCapi, LiveInTheHostAllocator) {
  CountingAllocator alloc;
  TvtMouseEvent* e = nullptr;
  TvtMouseEncoder* enc = nullptr;
  ASSERT_EQ(tvt_mouse_event_new(alloc.get(), &e), TVT_SUCCESS);
  ASSERT_EQ(tvt_mouse_encoder_new(alloc.get(), &enc), TVT_SUCCESS);
  // One block per object, so a second allocation inside either object would show up here.
  EXPECT_EQ(alloc.liveBlocks(), 2u);
  tvt_mouse_event_free(e);
  tvt_mouse_encoder_free(enc);
  EXPECT_EQ(alloc.liveBlocks(), 0u);
  EXPECT_TRUE(alloc.misuse().empty());

  // Both handles were freed above, so from here on only the result codes matter.
  FailingAllocator failing(1);
  EXPECT_EQ(tvt_mouse_event_new(failing.get(), &e), TVT_OUT_OF_MEMORY);
  FailingAllocator failing2(1);
  EXPECT_EQ(tvt_mouse_encoder_new(failing2.get(), &enc), TVT_OUT_OF_MEMORY);
  EXPECT_EQ(tvt_mouse_event_new(nullptr, nullptr), TVT_INVALID_VALUE);
  EXPECT_EQ(tvt_mouse_encoder_new(nullptr, nullptr), TVT_INVALID_VALUE);
}

TEST(MouseObjectsCapi, NullHandlesAreHarmless) {
  tvt_mouse_event_free(nullptr);
  tvt_mouse_encoder_free(nullptr);
  tvt_mouse_event_set_button(nullptr, TVT_MOUSE_BUTTON_LEFT);
  tvt_mouse_event_clear_button(nullptr);
  tvt_mouse_event_set_position(nullptr, TvtMousePosition{1, 1});
  EXPECT_FALSE(tvt_mouse_event_get_button(nullptr, nullptr));
  EXPECT_EQ(tvt_mouse_event_get_position(nullptr).x, 0.0f);
  // A valid mode, so that the null handle is the only thing wrong with the call.
  int32_t mode = TVT_MOUSE_TRACKING_ANY;
  tvt_mouse_encoder_setopt(nullptr, TVT_MOUSE_ENCODER_OPT_EVENT, &mode);
  tvt_mouse_encoder_setopt_from_terminal(nullptr, nullptr);
  tvt_mouse_encoder_reset(nullptr);
}

class MouseEncoderCapi : public tvt::testing::MouseFixture {};

TEST_F(MouseEncoderCapi, StartsWithoutTracking) {
  EXPECT_EQ(encode(TVT_MOUSE_ACTION_PRESS, TVT_MOUSE_BUTTON_LEFT, 0, 0), "");
  // In this format the button and both coordinates are one byte each, offset by 32: the space is
  // button 0 and each ! is 33, the 1-based cell 1.
  setMode(TVT_MOUSE_TRACKING_NORMAL, TVT_MOUSE_FORMAT_X10);
  // A 1 x 1 surface of one cell.
  EXPECT_EQ(encode(TVT_MOUSE_ACTION_PRESS, TVT_MOUSE_BUTTON_LEFT, 1, 1), "\x1b[M !!");
  // x = 1 above lies on the edge and still counts as inside; x = 2 is off the surface, so the
  // press is dropped.
  EXPECT_EQ(encode(TVT_MOUSE_ACTION_PRESS, TVT_MOUSE_BUTTON_LEFT, 2, 1), "");
}

TEST_F(MouseEncoderCapi, NullValuesAndUnknownOptionsAreIgnored) {
  setMode(TVT_MOUSE_TRACKING_NORMAL, TVT_MOUSE_FORMAT_SGR);
  for (TvtMouseEncoderOption option = 0; option <= 4; ++option) {
    tvt_mouse_encoder_setopt(encoder_, option, nullptr);
  }
  // If an unknown option were taken for the tracking mode, this value would turn reporting off and
  // the press at the end would come out empty.
  int32_t value = TVT_MOUSE_TRACKING_NONE;
  tvt_mouse_encoder_setopt(encoder_, 5, &value);
  tvt_mouse_encoder_setopt(encoder_, -1, &value);
  tvt_mouse_encoder_setopt_from_terminal(encoder_, nullptr);
  EXPECT_EQ(encode(TVT_MOUSE_ACTION_PRESS, TVT_MOUSE_BUTTON_LEFT, 0, 0), "\x1b[<0;1;1M");
}

// Each call has exactly one null argument, so each check stands for one argument only.
TEST_F(MouseEncoderCapi, NullArgumentsAreInvalid) {
  uint8_t buf[16];
  size_t len = 0;
  EXPECT_EQ(tvt_mouse_encoder_encode(nullptr, event_, buf, sizeof(buf), &len), TVT_INVALID_VALUE);
  EXPECT_EQ(tvt_mouse_encoder_encode(encoder_, nullptr, buf, sizeof(buf), &len),
            TVT_INVALID_VALUE);
  EXPECT_EQ(tvt_mouse_encoder_encode(encoder_, event_, buf, sizeof(buf), nullptr),
            TVT_INVALID_VALUE);
}

}  // namespace
