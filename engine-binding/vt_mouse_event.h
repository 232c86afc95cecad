#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "tvt/tvt.h"
#include "vt_result.h"

namespace vt {

enum class MouseAction : std::int32_t { Press = 0, Release = 1, Motion = 2 };

// 4 to 7 are the wheel directions up, down, left, right.
enum class MouseButton : std::int32_t {
  Left = 1,
  Right = 2,
  Middle = 3,
  Four = 4,
  Five = 5,
  Six = 6,
  Seven = 7,
  Eight = 8,
  Nine = 9,
};

// Owns one mouse event (tvt_mouse_event_*).
class VtMouseEvent {
 public:
  static VtResult<VtMouseEvent> create();

  void set_action(MouseAction action);
  // A button sets it; none clears it.
  void set_button(std::optional<MouseButton> button);
  void set_mods(TvtMods mods);
  // Surface pixels.
  void set_position(float x, float y);

  const TvtMouseEvent* handle() const { return event_.get(); }

 private:
  struct Free {
    void operator()(TvtMouseEvent* event) const noexcept { tvt_mouse_event_free(event); }
  };
  explicit VtMouseEvent(TvtMouseEvent* event) : event_(event) {}

  std::unique_ptr<TvtMouseEvent, Free> event_;
};

}  // namespace vt
