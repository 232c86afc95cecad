// One keystroke through tvt_key_encoder_encode, for the common kinds of key
// a tab sends: text, a ctrl combination, a cursor key and kitty reports.
#include <benchmark/benchmark.h>

#include <cstring>

#include "tvt/tvt.h"

namespace {

// text must not be null, as its length is taken with strlen; the cases without text pass an empty
// string and an unshifted value of 0.
struct KeyInput {
  TvtKey key;
  TvtMods mods;
  const char* text;
  uint32_t unshifted;
  uint8_t kittyFlags;
};

// The encoder and event are set up once and reused, so the loop times encoding without their
// creation or the setters.
void encodeKey(benchmark::State& state, KeyInput input) {
  TvtKeyEncoder* encoder = nullptr;
  TvtKeyEvent* event = nullptr;
  tvt_key_encoder_new(nullptr, &encoder);
  tvt_key_event_new(nullptr, &event);
  tvt_key_encoder_setopt(encoder, TVT_KEY_ENCODER_OPT_KITTY_FLAGS, &input.kittyFlags);
  tvt_key_event_set_key(event, input.key);
  tvt_key_event_set_mods(event, input.mods);
  tvt_key_event_set_utf8(event, input.text, std::strlen(input.text));
  tvt_key_event_set_unshifted_codepoint(event, input.unshifted);
  uint8_t buf[64];
  size_t len = 0;
  for (auto _ : state) {
    tvt_key_encoder_encode(encoder, event, buf, sizeof(buf), &len);
    // Marking the buffer and length as used keeps the compiler from dropping work whose result
    // nothing reads.
    benchmark::DoNotOptimize(buf);
    benchmark::DoNotOptimize(len);
  }
  tvt_key_event_free(event);
  tvt_key_encoder_free(encoder);
}

BENCHMARK_CAPTURE(encodeKey, letter, KeyInput{TVT_KEY_A, 0, "a", 'a', 0});
BENCHMARK_CAPTURE(encodeKey, ctrl_c, KeyInput{TVT_KEY_C, TVT_MODS_CTRL, "c", 'c', 0});
BENCHMARK_CAPTURE(encodeKey, arrow_up, KeyInput{TVT_KEY_ARROW_UP, 0, "", 0, 0});
BENCHMARK_CAPTURE(encodeKey, ctrl_shift_f12,
                  KeyInput{TVT_KEY_F12, TVT_MODS_CTRL | TVT_MODS_SHIFT, "", 0, 0});
BENCHMARK_CAPTURE(encodeKey, backspace_all_mods,
                  KeyInput{TVT_KEY_BACKSPACE, 15, "", 0, 0});
BENCHMARK_CAPTURE(encodeKey, kitty_ctrl_a, KeyInput{TVT_KEY_A, TVT_MODS_CTRL, "a", 'a', 1});
// Shift makes the text A while the unshifted code point stays a. 31 sets the five low flag bits,
// where kitty_ctrl_a sets only the lowest.
BENCHMARK_CAPTURE(encodeKey, kitty_all_flags_shift_a,
                  KeyInput{TVT_KEY_A, TVT_MODS_SHIFT, "A", 'a', 31});

}  // namespace
