#pragma once

#include <optional>

#include "tab/channel.h"
#include "tab/writer_queue.h"

namespace tab {

// One element of a tab's output channel: a chunk of program output, or the
// end marker once the program (or the SSH shell) is gone for good.
struct TerminalOutput {
  std::optional<Bytes> chunk;

  static TerminalOutput data(Bytes bytes) { return {std::move(bytes)}; }
  static TerminalOutput end() { return {std::nullopt}; }
  bool is_end() const { return !chunk.has_value(); }
};

inline constexpr std::size_t OUTPUT_CHANNEL_CAPACITY = 128;

}  // namespace tab
