// C entry points of mouse events and the mouse encoder.
#include "capi/object_life.h"
#include "input/mouse_encoder.h"
#include "input/terminal_input_state.h"
#include "sys/allocator.h"
#include "tvt/mouse.h"

// Wraps the C++ mouse event and mouse encoder in handles that a C host creates, fills and frees.
// The host sets fields on an event, sets up the encoder option by option or from a terminal, then
// passes both to the encode call along with its own output buffer. Each handle carries the
// allocator it was made with, so freeing needs nothing but the handle. A null handle makes setters
// do nothing and getters return a fixed fallback, while encode reports TVT_INVALID_VALUE.
struct TvtMouseEvent {
  tvt::input::MouseEvent event;
  tvt::Allocator allocator;
};

struct TvtMouseEncoder {
  tvt::input::MouseEncoder encoder;
  tvt::Allocator allocator;
};

using tvt::capi::createObject;
using tvt::capi::destroyObject;

extern "C" {

// On failure *out keeps its old value, so the host must check the result before using the pointer.
TVT_API TvtResult tvt_mouse_event_new(const TvtAllocator* allocator, TvtMouseEvent** out) {
  return createObject(allocator, out);
}

TVT_API void tvt_mouse_event_free(TvtMouseEvent* event) { destroyObject(event); }

TVT_API void tvt_mouse_event_set_action(TvtMouseEvent* event, TvtMouseAction action) {
  if (event) event->event.action = action;
}

// A null event reads as a press, so the result alone cannot tell the two apart.
TVT_API TvtMouseAction tvt_mouse_event_get_action(const TvtMouseEvent* event) {
  return event ? event->event.action : TVT_MOUSE_ACTION_PRESS;
}

// The flag moves with the value because get_button decides by hasButton alone: even
// TVT_MOUSE_BUTTON_UNKNOWN set here counts as a button being present.
TVT_API void tvt_mouse_event_set_button(TvtMouseEvent* event, TvtMouseButton button) {
  if (!event) return;
  event->event.button = button;
  event->event.hasButton = true;
}

TVT_API void tvt_mouse_event_clear_button(TvtMouseEvent* event) {
  if (!event) return;
  event->event.button = TVT_MOUSE_BUTTON_UNKNOWN;
  event->event.hasButton = false;
}

// Pass a null out to ask only whether a button is set. When the result is false, *out is not
// written.
TVT_API bool tvt_mouse_event_get_button(const TvtMouseEvent* event, TvtMouseButton* out) {
  if (!event || !event->event.hasButton) return false;
  if (out) *out = event->event.button;
  return true;
}

TVT_API void tvt_mouse_event_set_mods(TvtMouseEvent* event, TvtMods mods) {
  if (event) event->event.mods = mods;
}

TVT_API TvtMods tvt_mouse_event_get_mods(const TvtMouseEvent* event) {
  return event ? event->event.mods : 0;
}

TVT_API void tvt_mouse_event_set_position(TvtMouseEvent* event, TvtMousePosition position) {
  if (!event) return;
  event->event.x = position.x;
  event->event.y = position.y;
}

TVT_API TvtMousePosition tvt_mouse_event_get_position(const TvtMouseEvent* event) {
  if (!event) return TvtMousePosition{0, 0};
  return TvtMousePosition{event->event.x, event->event.y};
}

TVT_API TvtResult tvt_mouse_encoder_new(const TvtAllocator* allocator, TvtMouseEncoder** out) {
  return createObject(allocator, out);
}

TVT_API void tvt_mouse_encoder_free(TvtMouseEncoder* encoder) { destroyObject(encoder); }

TVT_API void tvt_mouse_encoder_setopt(TvtMouseEncoder* encoder, TvtMouseEncoderOption option,
                                      const void* value) {
  // No type or length travels with value, so it must point to what the given option expects.
  if (encoder && value) encoder->encoder.set(option, value);
}

TVT_API void tvt_mouse_encoder_setopt_from_terminal(TvtMouseEncoder* encoder,
                                                    const TvtTerminal* terminal) {
  if (!encoder || !terminal) return;
  tvt::input::TerminalInputState state;
  // The state is read into a local first, so a failed read leaves the encoder's settings as they
  // were.
  if (tvt::input::readTerminalInputState(terminal, state) != TVT_SUCCESS) return;
  encoder->encoder.setFromTerminal(state);
}

TVT_API void tvt_mouse_encoder_reset(TvtMouseEncoder* encoder) {
  if (encoder) encoder->encoder.reset();
}

TVT_API TvtResult tvt_mouse_encoder_encode(TvtMouseEncoder* encoder, const TvtMouseEvent* event,
                                           uint8_t* out, size_t out_capacity, size_t* out_len) {
  // Only the two handles are checked here; the buffer, its capacity and out_len go to the encoder
  // as given.
  if (!encoder || !event) return TVT_INVALID_VALUE;
  return encoder->encoder.encode(event->event, out, out_capacity, out_len);
}

}  // extern "C"
