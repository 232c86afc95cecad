#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tvt/tvt.h"
#include "vt_mouse_event.h"
#include "vt_result.h"
#include "vt_terminal.h"

namespace vt {

// The surface the pointer moves over, in pixels.
struct MouseEncoderSize {
  std::uint32_t screen_width = 0;
  std::uint32_t screen_height = 0;
  std::uint32_t cell_width = 0;
  std::uint32_t cell_height = 0;
  std::uint32_t padding_top = 0;
  std::uint32_t padding_bottom = 0;
  std::uint32_t padding_right = 0;
  std::uint32_t padding_left = 0;
};

// Owns one mouse encoder (tvt_mouse_encoder_*).
class VtMouseEncoder {
 public:
  static VtResult<VtMouseEncoder> create();

  // Takes the terminal's tracking mode and report format.
  void set_options_from_terminal(const VtTerminalView& terminal);
  // A zero cell width or height is refused by the engine (logged), which
  // keeps the previous geometry.
  void set_size(const MouseEncoderSize& size);
  void set_any_button_pressed(bool pressed);
  void set_track_last_cell(bool track);
  // Appends the report for the event (nothing when none is due), growing
  // `out` once when the engine asks for more room.
  VtResult<void> encode(const VtMouseEvent& event, std::vector<std::uint8_t>& out);

 private:
  struct Free {
    void operator()(TvtMouseEncoder* encoder) const noexcept { tvt_mouse_encoder_free(encoder); }
  };
  explicit VtMouseEncoder(TvtMouseEncoder* encoder) : encoder_(encoder) {}

  std::unique_ptr<TvtMouseEncoder, Free> encoder_;
};

}  // namespace vt
