// Randomized check of the buffer protocol of both encoders: a call with a
// buffer that is too small reports exactly the length the next call writes,
// writes nothing past the capacity, and changes nothing in the encoder.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "input/key_encode.h"
#include "tvt/tvt.h"

namespace {

using tvt::testing::visible;

// Fills the buffers before each call, so that a write past the capacity shows as a changed byte.
constexpr uint8_t kCanary = 0xA5;

// The list must not be empty, since size() - 1 would wrap around. The result refers into the list,
// which has to outlive it.
template <typename T>
const T& pick(std::mt19937& rng, const std::vector<T>& from) {
  return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)];
}

// Both ends are included.
int between(std::mt19937& rng, int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// Encodes into a buffer of the given capacity followed by canaries; returns
// the result, the reported length and the bytes within the capacity.
template <typename Encode>
TvtResult encodeInto(Encode encode, size_t capacity, size_t& len, std::string& bytes) {
  // The 8 extra bytes also keep the buffer from being empty when the capacity is 0.
  std::vector<uint8_t> buf(capacity + 8, kCanary);
  TvtResult r = encode(buf.data(), capacity, &len);
  for (size_t i = capacity; i < buf.size(); ++i) {
    EXPECT_EQ(buf[i], kCanary) << "wrote past capacity " << capacity;
  }
  // Copies the whole capacity rather than len bytes, because after a failed call len is larger
  // than the buffer. Callers cut the result to length themselves.
  bytes.assign(reinterpret_cast<char*>(buf.data()), capacity);
  return r;
}

// Runs the two-pass protocol once: a too-small buffer, then one of the
// length it asked for. Returns the bytes of the second pass.
template <typename Encode>
std::string twoPass(std::mt19937& rng, Encode encode, const std::string& expected) {
  // No buffer is too small for an empty result, so there is nothing to run; the encoder is not
  // called.
  if (expected.empty()) return expected;
  // Always at least one byte short: for a result of 10 bytes, anything from 0 to 9.
  size_t capacity = static_cast<size_t>(between(rng, 0, static_cast<int>(expected.size()) - 1));
  size_t needed = 0;
  std::string partial;
  EXPECT_EQ(encodeInto(encode, capacity, needed, partial), TVT_OUT_OF_SPACE);
  EXPECT_EQ(needed, expected.size());
  // The failed call must fill the space it had with the start of the sequence, so a capacity of 3
  // yields the first 3 bytes.
  EXPECT_EQ(visible(partial), visible(expected.substr(0, capacity)));
  size_t written = 0;
  std::string full;
  // The buffer has exactly the length asked for, so a call that wanted even one spare byte would
  // fail here.
  EXPECT_EQ(encodeInto(encode, needed, written, full), TVT_SUCCESS);
  EXPECT_EQ(written, needed);
  return full.substr(0, written);
}

// Each round draws new options and a new key event, encodes it once with ample room and then runs
// the two-pass protocol on the same encoder. That works because repeating a key event must give
// the same bytes each time. The fixed seed makes a failing round repeatable with the same standard
// library.
TEST(OutOfSpace, KeyEncoder) {
  std::mt19937 rng(20261215);
  const std::vector<std::string> texts = {"",   "a",  "A",         "\r",   "\x7f", "\x1b",
                                          "\t", " ",  "^",         "@",    "\x03", "ab",
                                          "\xc3\xa9", "\xd0\xa4", "\xe6\x97\xa5\xe6\x9c\xac",
                                          "\xff", "\xf0\x9f\x98\x80"};
  // 0 next to ASCII and larger code points, drawn independently of the text, so that the two often
  // disagree.
  const std::vector<uint32_t> unshifted = {0, 'a', 'c', '2', 'i', 0xE9, 0x444, 0x1F600};
  TvtKeyEncoder* encoder = nullptr;
  TvtKeyEvent* event = nullptr;
  ASSERT_EQ(tvt_key_encoder_new(nullptr, &encoder), TVT_SUCCESS);
  ASSERT_EQ(tvt_key_event_new(nullptr, &event), TVT_SUCCESS);
  size_t nonEmpty = 0;
  for (int round = 0; round < 20000; ++round) {
    for (TvtKeyEncoderOption option = 0; option <= 7; ++option) {
      // The second factor is 0 or 1, so about half of the values are zero.
      uint32_t value = static_cast<uint32_t>(between(rng, 0, 255)) * (between(rng, 0, 1));
      tvt_key_encoder_setopt(encoder, option, &value);
    }
    const std::string& text = pick(rng, texts);
    // The range goes below zero and past the paste key, so keys outside it must keep to the
    // protocol too.
    tvt_key_event_set_key(event, between(rng, -1, TVT_KEY_PASTE + 1));
    tvt_key_event_set_action(event, between(rng, 0, 3));
    tvt_key_event_set_mods(event, static_cast<TvtMods>(between(rng, 0, 0xFFFF)));
    tvt_key_event_set_consumed_mods(event, static_cast<TvtMods>(between(rng, 0, 15)));
    // About one event in ten is composing.
    tvt_key_event_set_composing(event, between(rng, 0, 9) == 0);
    tvt_key_event_set_unshifted_codepoint(event, pick(rng, unshifted));
    tvt_key_event_set_utf8(event, text.data(), text.size());

    auto encode = [&](uint8_t* buf, size_t cap, size_t* len) {
      return tvt_key_encoder_encode(encoder, event, buf, cap, len);
    };
    size_t len = 0;
    std::string expected;
    // The reference result; 256 bytes have to be enough for any sequence, or the test stops here.
    ASSERT_EQ(encodeInto(encode, 256, len, expected), TVT_SUCCESS);
    expected.resize(len);
    if (!expected.empty()) ++nonEmpty;
    ASSERT_EQ(visible(twoPass(rng, encode, expected)), visible(expected)) << "round " << round;
  }
  EXPECT_GT(nonEmpty, 10000u);  // the rounds mostly exercise real output
  tvt_key_event_free(event);
  tvt_key_encoder_free(encoder);
}

// Two encoders see the same events; one always has room, the other first
// gets a buffer that is too small. Their reports never differ, so the
// failed pass left the last reported cell alone.
TEST(OutOfSpace, MouseEncoder) {
  // The mouse encoder remembers the last reported cell, so a single one could not serve as its own
  // reference: after reporting a motion it would hold back the repeat. Hence the second encoder.
  std::mt19937 rng(15122026);
  TvtMouseEncoder* tight = nullptr;
  TvtMouseEncoder* roomy = nullptr;
  TvtMouseEvent* event = nullptr;
  ASSERT_EQ(tvt_mouse_encoder_new(nullptr, &tight), TVT_SUCCESS);
  ASSERT_EQ(tvt_mouse_encoder_new(nullptr, &roomy), TVT_SUCCESS);
  ASSERT_EQ(tvt_mouse_event_new(nullptr, &event), TVT_SUCCESS);
  size_t nonEmpty = 0;
  for (int round = 0; round < 20000; ++round) {
    // New settings come only every 50 rounds, because changing them forgets the last cell, and it
    // has to survive some rounds to be tested.
    if (round % 50 == 0) {
      // Starts at 1 to leave out the mode without tracking, which would report nothing.
      int32_t tracking = between(rng, 1, 4);
      int32_t format = between(rng, 0, 4);
      TvtMouseEncoderSize size{sizeof(TvtMouseEncoderSize),
                               static_cast<uint32_t>(between(rng, 1, 4000)),
                               static_cast<uint32_t>(between(rng, 1, 4000)),
                               static_cast<uint32_t>(between(rng, 1, 20)),
                               static_cast<uint32_t>(between(rng, 1, 20)),
                               static_cast<uint32_t>(between(rng, 0, 10)),
                               static_cast<uint32_t>(between(rng, 0, 10)),
                               static_cast<uint32_t>(between(rng, 0, 10)),
                               static_cast<uint32_t>(between(rng, 0, 10))};
      bool anyButton = between(rng, 0, 1);
      // On in about three of four draws, since the last cell is what this test is about.
      bool trackLastCell = between(rng, 0, 3) != 0;
      // Both encoders must get the same settings, or their reports could not be compared.
      for (TvtMouseEncoder* enc : {tight, roomy}) {
        tvt_mouse_encoder_setopt(enc, TVT_MOUSE_ENCODER_OPT_EVENT, &tracking);
        tvt_mouse_encoder_setopt(enc, TVT_MOUSE_ENCODER_OPT_FORMAT, &format);
        tvt_mouse_encoder_setopt(enc, TVT_MOUSE_ENCODER_OPT_SIZE, &size);
        tvt_mouse_encoder_setopt(enc, TVT_MOUSE_ENCODER_OPT_ANY_BUTTON_PRESSED, &anyButton);
        tvt_mouse_encoder_setopt(enc, TVT_MOUSE_ENCODER_OPT_TRACK_LAST_CELL, &trackLastCell);
      }
    }
    tvt_mouse_event_set_action(event, between(rng, 0, 2));
    // -1 clears the button; 10 is beyond the known buttons, so it adds presses that yield no
    // report.
    int button = between(rng, -1, 10);
    if (button < 0) {
      tvt_mouse_event_clear_button(event);
    } else {
      tvt_mouse_event_set_button(event, button);
    }
    tvt_mouse_event_set_mods(event, static_cast<TvtMods>(between(rng, 0, 63)));
    // Small steps so that motion often stays within a cell.
    tvt_mouse_event_set_position(
        event, TvtMousePosition{static_cast<float>(between(rng, -200, 4200)) / 4.0f,
                                static_cast<float>(between(rng, -200, 4200)) / 8.0f});

    size_t len = 0;
    std::string expected;
    // The roomy encoder sees each event exactly once, and its report is what the tight one has to
    // match.
    ASSERT_EQ(encodeInto(
                  [&](uint8_t* buf, size_t cap, size_t* l) {
                    return tvt_mouse_encoder_encode(roomy, event, buf, cap, l);
                  },
                  64, len, expected),
              TVT_SUCCESS);
    expected.resize(len);
    if (!expected.empty()) ++nonEmpty;
    auto encodeTight = [&](uint8_t* buf, size_t cap, size_t* l) {
      return tvt_mouse_encoder_encode(tight, event, buf, cap, l);
    };
    // The tight encoder must agree that there is nothing to report. That needs no room, so
    // capacity 0 succeeds.
    if (expected.empty()) {
      // Not zero, so the check below shows that the call really wrote the length.
      size_t none = 99;
      std::string bytes;
      ASSERT_EQ(encodeInto(encodeTight, 0, none, bytes), TVT_SUCCESS) << "round " << round;
      ASSERT_EQ(none, 0u);
      continue;
    }
    // If the failed first pass recorded the cell, a motion would be held back in the second pass,
    // and its length would be 0 instead of the promised one.
    ASSERT_EQ(visible(twoPass(rng, encodeTight, expected)), visible(expected)) << "round " << round;
  }
  // At least a quarter of the rounds must produce a report, so that the test cannot pass on empty
  // results alone.
  EXPECT_GT(nonEmpty, 5000u);
  tvt_mouse_event_free(event);
  tvt_mouse_encoder_free(tight);
  tvt_mouse_encoder_free(roomy);
}

}  // namespace
