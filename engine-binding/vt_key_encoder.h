#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tvt/tvt.h"
#include "vt_key_event.h"
#include "vt_result.h"
#include "vt_terminal.h"

namespace vt {

// Owns one key encoder (tvt_key_encoder_*).
class VtKeyEncoder {
 public:
  static VtResult<VtKeyEncoder> create();

  // Takes the terminal's keyboard modes and kitty keyboard flags.
  void set_options_from_terminal(const VtTerminalView& terminal);
  // Appends the bytes for the event, growing `out` once when the engine asks
  // for more room.
  VtResult<void> encode(const VtKeyEvent& event, std::vector<std::uint8_t>& out) const;

 private:
  struct Free {
    void operator()(TvtKeyEncoder* encoder) const noexcept { tvt_key_encoder_free(encoder); }
  };
  explicit VtKeyEncoder(TvtKeyEncoder* encoder) : encoder_(encoder) {}

  std::unique_ptr<TvtKeyEncoder, Free> encoder_;
};

}  // namespace vt
