/*
 * Wraps the engine's mouse encoder. Options, from the terminal or from the setters, are stored in
 * the encoder and shape the reports that encode later appends to the caller's buffer.
 */
#include "vt_mouse_encoder.h"

namespace vt {

VtResult<VtMouseEncoder> VtMouseEncoder::create() {
  TvtMouseEncoder* encoder = nullptr;
  if (const TvtResult code = tvt_mouse_encoder_new(nullptr, &encoder); code != TVT_SUCCESS) return error_from(code);
  return VtMouseEncoder(encoder);
}

void VtMouseEncoder::set_options_from_terminal(const VtTerminalView& terminal) {
  tvt_mouse_encoder_setopt_from_terminal(encoder_.get(), terminal.handle());
}

void VtMouseEncoder::set_size(const MouseEncoderSize& size) {
  // The record starts with its own size, and the rest is filled by position. Right padding comes
  // before left; as the fields share a type, swapping them would compile and shift the geometry.
  const TvtMouseEncoderSize record{sizeof(TvtMouseEncoderSize), size.screen_width, size.screen_height,
                                   size.cell_width, size.cell_height, size.padding_top, size.padding_bottom,
                                   size.padding_right, size.padding_left};
  tvt_mouse_encoder_setopt(encoder_.get(), TVT_MOUSE_ENCODER_OPT_SIZE, &record);
}

void VtMouseEncoder::set_any_button_pressed(bool pressed) {
  // The option is passed by untyped address, so the variable must stay a bool.
  tvt_mouse_encoder_setopt(encoder_.get(), TVT_MOUSE_ENCODER_OPT_ANY_BUTTON_PRESSED, &pressed);
}

void VtMouseEncoder::set_track_last_cell(bool track) {
  tvt_mouse_encoder_setopt(encoder_.get(), TVT_MOUSE_ENCODER_OPT_TRACK_LAST_CELL, &track);
}

VtResult<void> VtMouseEncoder::encode(const VtMouseEvent& event, std::vector<std::uint8_t>& out) {
  // An event that calls for no report still succeeds and leaves out as it was.
  return append_encoded(out, [&](std::uint8_t* buf, std::size_t capacity, std::size_t* len) {
    return tvt_mouse_encoder_encode(encoder_.get(), event.handle(), buf, capacity, len);
  });
}

}  // namespace vt
