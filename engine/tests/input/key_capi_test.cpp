/*
 * Drives key events and the key encoder through the C interface alone: create both objects, fill
 * in the event, set encoder options, encode into a caller's buffer and free. Event fields and
 * options keep their values between calls, so a later encoding depends on everything set before
 * it. Result codes tell apart bad arguments, failed allocation and a buffer that is too small, and
 * the length output gives the bytes written or needed.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/test_allocator.h"
#include "tvt/tvt.h"

namespace {

using tvt::testing::CountingAllocator;
using tvt::testing::FailingAllocator;

TEST(KeyEventCapi, StartsAsAPressOfNoKey) {
  TvtKeyEvent* e = nullptr;
  ASSERT_EQ(tvt_key_event_new(nullptr, &e), TVT_SUCCESS);
  EXPECT_EQ(tvt_key_event_get_action(e), TVT_KEY_ACTION_PRESS);
  EXPECT_EQ(tvt_key_event_get_key(e), TVT_KEY_UNIDENTIFIED);
  EXPECT_EQ(tvt_key_event_get_mods(e), 0);
  EXPECT_EQ(tvt_key_event_get_consumed_mods(e), 0);
  EXPECT_FALSE(tvt_key_event_get_composing(e));
  EXPECT_EQ(tvt_key_event_get_unshifted_codepoint(e), 0u);
  // Starting from 99 shows that the getter writes the length even when there is no text.
  size_t len = 99;
  EXPECT_EQ(tvt_key_event_get_utf8(e, &len), nullptr);
  EXPECT_EQ(len, 0u);
  tvt_key_event_free(e);
}

TEST(KeyEventCapi, AccessorsKeepWhatWasSet) {
  TvtKeyEvent* e = nullptr;
  ASSERT_EQ(tvt_key_event_new(nullptr, &e), TVT_SUCCESS);
  tvt_key_event_set_action(e, TVT_KEY_ACTION_REPEAT);
  tvt_key_event_set_key(e, TVT_KEY_PASTE);
  tvt_key_event_set_mods(e, TVT_MODS_SHIFT | TVT_MODS_NUM_LOCK);
  tvt_key_event_set_consumed_mods(e, TVT_MODS_SHIFT);
  tvt_key_event_set_composing(e, true);
  // The value passed is 0xFFF0FFFF; its low 21 bits are 0x10FFFF.
  tvt_key_event_set_unshifted_codepoint(e, 0xFFE00000u | 0x10FFFF);  // only 21 bits are kept
  // The event keeps this pointer, so the string must outlive each read of the text.
  const std::string text = "\xc3\xa9t\xc3\xa9";
  tvt_key_event_set_utf8(e, text.data(), text.size());
  EXPECT_EQ(tvt_key_event_get_action(e), TVT_KEY_ACTION_REPEAT);
  // Compared with the number instead of the constant, so a shift in the key numbering shows up
  // here.
  EXPECT_EQ(tvt_key_event_get_key(e), 175);
  EXPECT_EQ(tvt_key_event_get_mods(e), TVT_MODS_SHIFT | TVT_MODS_NUM_LOCK);
  EXPECT_EQ(tvt_key_event_get_consumed_mods(e), TVT_MODS_SHIFT);
  EXPECT_TRUE(tvt_key_event_get_composing(e));
  EXPECT_EQ(tvt_key_event_get_unshifted_codepoint(e), 0x10FFFFu);
  size_t len = 0;
  EXPECT_EQ(tvt_key_event_get_utf8(e, &len), text.data());  // borrowed, not copied
  EXPECT_EQ(len, text.size());
  EXPECT_EQ(tvt_key_event_get_utf8(e, nullptr), text.data());
  // A null pointer clears the text, and the length of 5 given with it is dropped.
  tvt_key_event_set_utf8(e, nullptr, 5);
  EXPECT_EQ(tvt_key_event_get_utf8(e, &len), nullptr);
  EXPECT_EQ(len, 0u);
  tvt_key_event_free(e);
}

// Setters and frees do nothing on null, and getters answer with the values of a fresh event. Only
// creation reports an error, as it has nowhere to put the new object.
TEST(KeyEventCapi, NullHandlesAreHarmless) {
  EXPECT_EQ(tvt_key_event_new(nullptr, nullptr), TVT_INVALID_VALUE);
  EXPECT_EQ(tvt_key_encoder_new(nullptr, nullptr), TVT_INVALID_VALUE);
  tvt_key_event_set_key(nullptr, TVT_KEY_A);
  tvt_key_event_set_utf8(nullptr, "a", 1);
  EXPECT_EQ(tvt_key_event_get_key(nullptr), TVT_KEY_UNIDENTIFIED);
  EXPECT_EQ(tvt_key_event_get_utf8(nullptr, nullptr), nullptr);
  tvt_key_event_free(nullptr);
  tvt_key_encoder_free(nullptr);
  bool on = true;
  tvt_key_encoder_setopt(nullptr, TVT_KEY_ENCODER_OPT_ALT_ESC_PREFIX, &on);
  tvt_key_encoder_setopt_from_terminal(nullptr, nullptr);
}

TEST(KeyObjectsCapi, LiveInTheHostAllocator) {
  CountingAllocator alloc;
  TvtKeyEvent* e = nullptr;
  TvtKeyEncoder* enc = nullptr;
  ASSERT_EQ(tvt_key_event_new(alloc.get(), &e), TVT_SUCCESS);
  ASSERT_EQ(tvt_key_encoder_new(alloc.get(), &enc), TVT_SUCCESS);
  // One block for each object. The free calls below take no allocator, so each object has to
  // remember its own.
  EXPECT_EQ(alloc.liveBlocks(), 2u);
  tvt_key_event_free(e);
  tvt_key_encoder_free(enc);
  EXPECT_EQ(alloc.liveBlocks(), 0u);
  EXPECT_TRUE(alloc.misuse().empty());
}

TEST(KeyObjectsCapi, FailedAllocationIsOutOfMemory) {
  FailingAllocator alloc(1);
  TvtKeyEvent* e = nullptr;
  TvtKeyEncoder* enc = nullptr;
  EXPECT_EQ(tvt_key_event_new(alloc.get(), &e), TVT_OUT_OF_MEMORY);
  EXPECT_EQ(e, nullptr);
  // The first allocator fails only its first allocation, already used up by the event, so the
  // encoder needs one of its own.
  FailingAllocator alloc2(1);
  EXPECT_EQ(tvt_key_encoder_new(alloc2.get(), &enc), TVT_OUT_OF_MEMORY);
  EXPECT_EQ(enc, nullptr);
  EXPECT_EQ(alloc.liveBlocks() + alloc2.liveBlocks(), 0u);
}

class KeyEncoderCapi : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(tvt_key_event_new(nullptr, &event_), TVT_SUCCESS);
    ASSERT_EQ(tvt_key_encoder_new(nullptr, &encoder_), TVT_SUCCESS);
  }
  void TearDown() override {
    tvt_key_event_free(event_);
    tvt_key_encoder_free(encoder_);
  }

  // Encodes the event as it stands with the options as they stand; a result longer than 64 bytes
  // would fail the check.
  std::string encode() {
    uint8_t buf[64];
    size_t len = 0;
    EXPECT_EQ(tvt_key_encoder_encode(encoder_, event_, buf, sizeof(buf), &len), TVT_SUCCESS);
    return std::string(reinterpret_cast<char*>(buf), len);
  }
  // The option is passed by address and this parameter is gone after the call, so the encoder has
  // to copy the value.
  void setBool(TvtKeyEncoderOption option, bool value) {
    tvt_key_encoder_setopt(encoder_, option, &value);
  }

  TvtKeyEvent* event_ = nullptr;
  TvtKeyEncoder* encoder_ = nullptr;
};

// Options add up from step to step, so the order of the steps matters: each new option has to
// change the result that the earlier ones gave.
TEST_F(KeyEncoderCapi, EveryOptionReachesTheEncoding) {
  tvt_key_event_set_key(event_, TVT_KEY_ARROW_UP);
  EXPECT_EQ(encode(), "\x1b[A");
  setBool(TVT_KEY_ENCODER_OPT_CURSOR_KEY_APPLICATION, true);
  EXPECT_EQ(encode(), "\x1bOA");

  tvt_key_event_set_key(event_, TVT_KEY_NUMPAD_5);
  tvt_key_event_set_utf8(event_, "5", 1);
  setBool(TVT_KEY_ENCODER_OPT_KEYPAD_KEY_APPLICATION, true);
  EXPECT_EQ(encode(), "\x1bOu");
  // The numpad key types its text again although the keypad option is still on.
  setBool(TVT_KEY_ENCODER_OPT_IGNORE_KEYPAD_WITH_NUMLOCK, true);
  EXPECT_EQ(encode(), "5");

  tvt_key_event_set_key(event_, TVT_KEY_X);
  tvt_key_event_set_utf8(event_, "x", 1);
  tvt_key_event_set_unshifted_codepoint(event_, 'x');
  tvt_key_event_set_mods(event_, TVT_MODS_ALT);
  // Without the prefix option Alt is lost, and the key sends only its text.
  EXPECT_EQ(encode(), "x");
  setBool(TVT_KEY_ENCODER_OPT_ALT_ESC_PREFIX, true);
  EXPECT_EQ(encode(), "\x1bx");
  setBool(TVT_KEY_ENCODER_OPT_MODIFY_OTHER_KEYS_STATE_2, true);
  // The modifier parameter is 1 plus the modifier bits, so Alt gives 1 + 2 = 3; 120 is the code of
  // "x".
  EXPECT_EQ(encode(), "\x1b[27;3;120~");
  uint8_t flags = 0xFF;  // only the low five bits are kept
  tvt_key_encoder_setopt(encoder_, TVT_KEY_ENCODER_OPT_KITTY_FLAGS, &flags);
  // Kitty flags take precedence over the other-keys option, which is still set.
  EXPECT_EQ(encode(), "\x1b[120;3u");
  // While the flags stay on they would decide the encoding, so they are cleared before the
  // backspace steps.
  flags = 0;
  tvt_key_encoder_setopt(encoder_, TVT_KEY_ENCODER_OPT_KITTY_FLAGS, &flags);

  tvt_key_event_set_key(event_, TVT_KEY_BACKSPACE);
  // The event still holds the text and Alt of the "x" steps; both must go to get the plain
  // backspace byte.
  tvt_key_event_set_utf8(event_, nullptr, 0);
  tvt_key_event_set_mods(event_, 0);
  EXPECT_EQ(encode(), "\x7f");
  setBool(TVT_KEY_ENCODER_OPT_BACKARROW_KEY_MODE, true);
  EXPECT_EQ(encode(), "\x08");

  // The type behind the pointer depends on the option: bool for the switches, uint8_t for the
  // Kitty flags, int32_t here.
  int32_t optionAsAlt = 2;  // stored; no encoding reads it
  tvt_key_encoder_setopt(encoder_, TVT_KEY_ENCODER_OPT_MACOS_OPTION_AS_ALT, &optionAsAlt);
  EXPECT_EQ(encode(), "\x08");
}

TEST_F(KeyEncoderCapi, NullValuesAndUnknownOptionsAreIgnored) {
  tvt_key_event_set_key(event_, TVT_KEY_ARROW_UP);
  tvt_key_encoder_setopt(encoder_, TVT_KEY_ENCODER_OPT_CURSOR_KEY_APPLICATION, nullptr);
  bool on = true;
  // Neither 8 nor -1 names an option. The arrow must still encode in its normal form, not as the
  // application form "\x1bOA".
  tvt_key_encoder_setopt(encoder_, 8, &on);
  tvt_key_encoder_setopt(encoder_, -1, &on);
  tvt_key_encoder_setopt_from_terminal(encoder_, nullptr);
  EXPECT_EQ(encode(), "\x1b[A");
}

TEST_F(KeyEncoderCapi, TooSmallBufferGivesTheLengthNeeded) {
  tvt_key_event_set_key(event_, TVT_KEY_ARROW_UP);
  tvt_key_event_set_mods(event_, TVT_MODS_CTRL);
  uint8_t buf[8] = {};
  size_t len = 0;
  EXPECT_EQ(tvt_key_encoder_encode(encoder_, event_, buf, 2, &len), TVT_OUT_OF_SPACE);
  // Ctrl gives the parameter 1 + 4 = 5, so the sequence "\x1b[1;5A" has 6 bytes. A failed call
  // reports that full length, and a second call with exactly that capacity succeeds.
  EXPECT_EQ(len, 6u);
  EXPECT_EQ(buf[2], 0);  // nothing past the capacity
  EXPECT_EQ(tvt_key_encoder_encode(encoder_, event_, buf, 6, &len), TVT_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), len), "\x1b[1;5A");
  // A null buffer with no capacity is the way to ask for the length first.
  EXPECT_EQ(tvt_key_encoder_encode(encoder_, event_, nullptr, 0, &len), TVT_OUT_OF_SPACE);
  EXPECT_EQ(len, 6u);
}

// With default options a key release has no encoding. Success therefore does not mean there are
// bytes to send; the caller has to look at the length.
TEST_F(KeyEncoderCapi, NothingToSendIsAnEmptySuccess) {
  tvt_key_event_set_key(event_, TVT_KEY_ARROW_UP);
  tvt_key_event_set_action(event_, TVT_KEY_ACTION_RELEASE);
  size_t len = 99;
  EXPECT_EQ(tvt_key_encoder_encode(encoder_, event_, nullptr, 0, &len), TVT_SUCCESS);
  EXPECT_EQ(len, 0u);
}

// Each call has one null argument and is otherwise valid. The length pointer is required even when
// the buffer is large enough.
TEST_F(KeyEncoderCapi, NullArgumentsAreInvalid) {
  uint8_t buf[8];
  size_t len = 0;
  EXPECT_EQ(tvt_key_encoder_encode(nullptr, event_, buf, sizeof(buf), &len), TVT_INVALID_VALUE);
  EXPECT_EQ(tvt_key_encoder_encode(encoder_, nullptr, buf, sizeof(buf), &len), TVT_INVALID_VALUE);
  EXPECT_EQ(tvt_key_encoder_encode(encoder_, event_, buf, sizeof(buf), nullptr),
            TVT_INVALID_VALUE);
}

}  // namespace
