/*
 * Wraps the engine's key encoder: create it, load the terminal's options, then encode events, each
 * appended to the caller's buffer.
 */
#include "vt_key_encoder.h"

namespace vt {

VtResult<VtKeyEncoder> VtKeyEncoder::create() {
  TvtKeyEncoder* encoder = nullptr;
  if (const TvtResult code = tvt_key_encoder_new(nullptr, &encoder); code != TVT_SUCCESS) return error_from(code);
  return VtKeyEncoder(encoder);
}

void VtKeyEncoder::set_options_from_terminal(const VtTerminalView& terminal) {
  tvt_key_encoder_setopt_from_terminal(encoder_.get(), terminal.handle());
}

VtResult<void> VtKeyEncoder::encode(const VtKeyEvent& event, std::vector<std::uint8_t>& out) const {
  // Binds the encoder and event, leaving the buffer, capacity and length arguments for
  // append_encoded to supply.
  return append_encoded(out, [&](std::uint8_t* buf, std::size_t capacity, std::size_t* len) {
    return tvt_key_encoder_encode(encoder_.get(), event.handle(), buf, capacity, len);
  });
}

}  // namespace vt
