#pragma once

#include <cstdint>
#include <vector>

#include "tab/channel.h"

namespace tab {

using Bytes = std::vector<std::uint8_t>;

// Bytes on their way to the program, consumed by the tab's writer thread.
inline constexpr std::size_t WRITER_QUEUE_CAPACITY = 1024;
using WriterQueue = Sender<Bytes>;

// Queues bytes for the program without ever waiting: a tab's main thread
// must stay responsive even when the program stops reading its input, so
// bytes that find the queue full (or the writer gone) are dropped. Answers
// whether they were queued.
inline bool queue_bytes(const WriterQueue& queue, Bytes bytes) {
  return queue.try_send(std::move(bytes)) == TrySendStatus::Sent;
}

}  // namespace tab
