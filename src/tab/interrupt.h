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
// with enough chunks queued when the interrupt was sent (`queued_before`),
// those chunks are thrown away. What arrives later is kept: it is what the
// program wrote after the interrupt, such as the shell's next prompt, and a
// flood that goes on cannot keep the tab discarding. True when the end
// marker was among the discarded (the tab then ends).
inline bool discard_flooded_output(const Receiver<TerminalOutput>& output, std::size_t queued_before) {
  if (queued_before < INTERRUPT_DISCARD_THRESHOLD) return false;
  for (std::size_t i = 0; i < queued_before; ++i) {
    auto queued = output.try_recv();
    if (queued.status != TryRecvStatus::Value) return false;
    if (queued.value->is_end()) return true;
  }
  return false;
}

}  // namespace tab
