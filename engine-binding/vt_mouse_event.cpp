/*
 * Builds the mouse event that the mouse encoder reads; each setter writes through to the engine's
 * object.
 */
#include "vt_mouse_event.h"

namespace vt {

VtResult<VtMouseEvent> VtMouseEvent::create() {
  TvtMouseEvent* event = nullptr;
  if (const TvtResult code = tvt_mouse_event_new(nullptr, &event); code != TVT_SUCCESS) return error_from(code);
  return VtMouseEvent(event);
}

void VtMouseEvent::set_action(MouseAction action) {
  // The number is passed on unchanged. Press is 0 and Release 1 here, the reverse of KeyAction, so
  // the two enums must not be mixed.
  tvt_mouse_event_set_action(event_.get(), static_cast<TvtMouseAction>(action));
}

// MouseButton has no value for "no button", so absence needs the separate clear call.
void VtMouseEvent::set_button(std::optional<MouseButton> button) {
  if (button) {
    tvt_mouse_event_set_button(event_.get(), static_cast<TvtMouseButton>(*button));
  } else {
    tvt_mouse_event_clear_button(event_.get());
  }
}

void VtMouseEvent::set_mods(TvtMods mods) { tvt_mouse_event_set_mods(event_.get(), mods); }

void VtMouseEvent::set_position(float x, float y) { tvt_mouse_event_set_position(event_.get(), TvtMousePosition{x, y}); }

}  // namespace vt
