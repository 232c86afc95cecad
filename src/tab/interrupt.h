#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "tab/terminal_output.h"

namespace tab {

// True when the bytes hold Ctrl-C (the value 3) anywhere.
inline bool contains_ctrl_c(std::span<const std::uint8_t> bytes) {
  return std::find(bytes.begin(), bytes.end(), std::uint8_t{3}) != bytes.end();
}

// An interrupt throws queued output away only when this much is waiting.
inline constexpr std::size_t INTERRUPT_DISCARD_THRESHOLD = 65;

// After an interrupt, lets it take effect at once under flooding output:
// with enough chunks queued, they are all thrown away. True when the end
// marker was among them (the tab then ends).
inline bool discard_flooded_output(const Receiver<TerminalOutput>& output) {
  if (output.len() < INTERRUPT_DISCARD_THRESHOLD) return false;
  for (;;) {
    auto queued = output.try_recv();
    if (queued.status != TryRecvStatus::Value) return false;
    if (queued.value->is_end()) return true;
  }
}

}  // namespace tab
