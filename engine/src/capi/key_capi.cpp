// C entry points of key events and the key encoder.
#include "capi/object_life.h"
#include "fmt/buffer_writer.h"
#include "input/key_encoder.h"
#include "input/terminal_input_state.h"
#include "sys/allocator.h"
#include "tvt/key.h"

// The public handle for one key event: setters fill it in and tvt_key_encoder_encode reads it
// without changing it, so it can be reused.
struct TvtKeyEvent {
  tvt::input::KeyEvent event;
  tvt::Allocator allocator;
};

// Options persist between encode calls, so one encoder can serve many events.
struct TvtKeyEncoder {
  tvt::input::KeyEncoderOptions options;
  tvt::Allocator allocator;
};

using tvt::capi::createObject;
using tvt::capi::destroyObject;

extern "C" {

TVT_API TvtResult tvt_key_event_new(const TvtAllocator* allocator, TvtKeyEvent** out) {
  return createObject(allocator, out);
}

TVT_API void tvt_key_event_free(TvtKeyEvent* event) { destroyObject(event); }

TVT_API void tvt_key_event_set_action(TvtKeyEvent* event, TvtKeyAction action) {
  // Setters ignore a null event silently, since they have no result to report it with.
  if (event) event->event.action = action;
}

TVT_API TvtKeyAction tvt_key_event_get_action(const TvtKeyEvent* event) {
  // A null event reads as a press, which cannot be told from a real one; the other getters
  // likewise fall back to a neutral value.
  return event ? event->event.action : TVT_KEY_ACTION_PRESS;
}

TVT_API void tvt_key_event_set_key(TvtKeyEvent* event, TvtKey key) {
  if (event) event->event.key = key;
}

TVT_API TvtKey tvt_key_event_get_key(const TvtKeyEvent* event) {
  return event ? event->event.key : TVT_KEY_UNIDENTIFIED;
}

TVT_API void tvt_key_event_set_mods(TvtKeyEvent* event, TvtMods mods) {
  if (event) event->event.mods = mods;
}

TVT_API TvtMods tvt_key_event_get_mods(const TvtKeyEvent* event) {
  return event ? event->event.mods : 0;
}

TVT_API void tvt_key_event_set_consumed_mods(TvtKeyEvent* event, TvtMods mods) {
  if (event) event->event.consumedMods = mods;
}

TVT_API TvtMods tvt_key_event_get_consumed_mods(const TvtKeyEvent* event) {
  return event ? event->event.consumedMods : 0;
}

TVT_API void tvt_key_event_set_composing(TvtKeyEvent* event, bool composing) {
  if (event) event->event.composing = composing;
}

TVT_API bool tvt_key_event_get_composing(const TvtKeyEvent* event) {
  return event && event->event.composing;
}

TVT_API void tvt_key_event_set_unshifted_codepoint(TvtKeyEvent* event, uint32_t codepoint) {
  // Bits outside the mask are dropped without an error, so the getter can return a different
  // number from the one passed in.
  if (event) event->event.unshifted = codepoint & tvt::input::kCodePointMask;
}

TVT_API uint32_t tvt_key_event_get_unshifted_codepoint(const TvtKeyEvent* event) {
  return event ? event->event.unshifted : 0;
}

TVT_API void tvt_key_event_set_utf8(TvtKeyEvent* event, const char* utf8, size_t len) {
  if (!event) return;
  // A null pointer clears the text whatever len says; otherwise exactly len bytes are taken, with
  // no search for a terminator.
  event->event.text = utf8 ? std::string_view(utf8, len) : std::string_view();
}

TVT_API const char* tvt_key_event_get_utf8(const TvtKeyEvent* event, size_t* len) {
  std::string_view text = event ? event->event.text : std::string_view();
  // The length is written for a null event too, as 0, so it is always set when the pointer is
  // given.
  if (len) *len = text.size();
  // Empty text is returned as null, so unset and zero-length text look the same. The bytes come
  // with no promise of a terminator and must be read with len.
  return text.empty() ? nullptr : text.data();
}

TVT_API TvtResult tvt_key_encoder_new(const TvtAllocator* allocator, TvtKeyEncoder** out) {
  return createObject(allocator, out);
}

TVT_API void tvt_key_encoder_free(TvtKeyEncoder* encoder) { destroyObject(encoder); }

// The value is untyped, so the option decides what it must point to. A null encoder or value
// leaves the options as they were.
TVT_API void tvt_key_encoder_setopt(TvtKeyEncoder* encoder, TvtKeyEncoderOption option,
                                    const void* value) {
  if (encoder && value) encoder->options.set(option, value);
}

TVT_API void tvt_key_encoder_setopt_from_terminal(TvtKeyEncoder* encoder,
                                                  const TvtTerminal* terminal) {
  if (!encoder || !terminal) return;
  tvt::input::TerminalInputState state;
  // The state is read into a local first, so a failed read keeps the encoder's present options.
  if (tvt::input::readTerminalInputState(terminal, state) != TVT_SUCCESS) return;
  // Replaces the whole option set, including anything set earlier through tvt_key_encoder_setopt.
  // Overrides must therefore be applied after this call.
  encoder->options = tvt::input::KeyEncoderOptions::fromTerminal(state);
}

TVT_API TvtResult tvt_key_encoder_encode(const TvtKeyEncoder* encoder, const TvtKeyEvent* event,
                                         uint8_t* out, size_t out_capacity, size_t* out_len) {
  if (!encoder || !event) return TVT_INVALID_VALUE;
  // The encoder writes through a BufferWriter, and the callback itself cannot fail, so errors
  // about the buffer come from fillBuffer.
  return tvt::fmt::fillBuffer(out, out_capacity, out_len, [&](tvt::fmt::BufferWriter& w) {
    tvt::input::encodeKey(encoder->options, event->event, w);
    return TVT_SUCCESS;
  });
}

}  // extern "C"
