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

// A local tab's read buffers go back to its reader once the tab thread has
// fed their bytes to the engine, so each is filled again rather than a new
// one made per chunk. This many wait at most; one that finds no room is
// freed.
inline constexpr std::size_t SPARE_CHUNKS = 16;

}  // namespace tab
