// One pointer event through tvt_mouse_encoder_encode in each report format.
#include <benchmark/benchmark.h>

#include "tvt/tvt.h"

namespace {

// Button, modifier, position and size are the same in every case, so only the format and the
// action differ between the timings.
void encodeMouse(benchmark::State& state, TvtMouseFormat format, TvtMouseAction action) {
  TvtMouseEncoder* encoder = nullptr;
  TvtMouseEvent* event = nullptr;
  tvt_mouse_encoder_new(nullptr, &encoder);
  tvt_mouse_event_new(nullptr, &event);
  // Any-event tracking covers motion as well as presses and releases, so one setting serves the
  // drag cases too.
  TvtMouseTracking tracking = TVT_MOUSE_TRACKING_ANY;
  // The first member is the struct's own size in bytes, not part of the geometry.
  TvtMouseEncoderSize size{sizeof(TvtMouseEncoderSize), 1600, 960, 8, 16, 4, 4, 4, 4};
  tvt_mouse_encoder_setopt(encoder, TVT_MOUSE_ENCODER_OPT_EVENT, &tracking);
  tvt_mouse_encoder_setopt(encoder, TVT_MOUSE_ENCODER_OPT_FORMAT, &format);
  tvt_mouse_encoder_setopt(encoder, TVT_MOUSE_ENCODER_OPT_SIZE, &size);
  tvt_mouse_event_set_action(event, action);
  tvt_mouse_event_set_button(event, TVT_MOUSE_BUTTON_LEFT);
  tvt_mouse_event_set_mods(event, TVT_MODS_SHIFT);
  tvt_mouse_event_set_position(event, TvtMousePosition{812.5f, 433.0f});
  uint8_t buf[64];
  size_t len = 0;
  for (auto _ : state) {
    tvt_mouse_encoder_encode(encoder, event, buf, sizeof(buf), &len);
    benchmark::DoNotOptimize(buf);
    benchmark::DoNotOptimize(len);
  }
  tvt_mouse_event_free(event);
  tvt_mouse_encoder_free(encoder);
}

BENCHMARK_CAPTURE(encodeMouse, x10_press, TVT_MOUSE_FORMAT_X10, TVT_MOUSE_ACTION_PRESS);
BENCHMARK_CAPTURE(encodeMouse, utf8_press, TVT_MOUSE_FORMAT_UTF8, TVT_MOUSE_ACTION_PRESS);
BENCHMARK_CAPTURE(encodeMouse, sgr_press, TVT_MOUSE_FORMAT_SGR, TVT_MOUSE_ACTION_PRESS);
// A drag is motion with a button held: encodeMouse sets the left button whatever the action.
BENCHMARK_CAPTURE(encodeMouse, sgr_drag, TVT_MOUSE_FORMAT_SGR, TVT_MOUSE_ACTION_MOTION);
BENCHMARK_CAPTURE(encodeMouse, urxvt_release, TVT_MOUSE_FORMAT_URXVT, TVT_MOUSE_ACTION_RELEASE);
// The same drag as sgr_drag, but this format reports the position in pixels rather than cells.
BENCHMARK_CAPTURE(encodeMouse, sgr_pixels_drag, TVT_MOUSE_FORMAT_SGR_PIXELS,
                  TVT_MOUSE_ACTION_MOTION);

}  // namespace
