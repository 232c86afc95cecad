#pragma once

#include <memory>

#include "tab/byte_sink.h"
#include "tab/pty/pseudo_terminal.h"
#include "tab/terminal_output.h"

namespace tab {

inline constexpr std::size_t READ_CHUNK = 8192;

// "tab-{}-reader": moves the program's output into the tab's output channel
// in chunks of at most 8192 bytes, reading into the spare buffers the tab
// thread gave back when there are any; at end of file or on a read error it
// sends the end marker. Stops when the tab's main thread is gone.
void pty_reader_thread(Sender<TerminalOutput> output, const Receiver<Bytes>& spares, pty::PtyReader reader);

// "tab-{}-writer": writes each queued chunk to the sink until the queue
// closes or a write fails.
void pty_writer_thread(const Receiver<Bytes>& queue, const std::shared_ptr<ByteSink>& sink);

// A local tab's byte sink.
class PtyByteSink final : public ByteSink {
 public:
  explicit PtyByteSink(pty::PtyWriter writer) : writer_(std::move(writer)) {}
  lib::Result<void> write(std::span<const std::uint8_t> bytes) override;
  lib::Result<void> flush() override { return {}; }

 private:
  pty::PtyWriter writer_;
};

}  // namespace tab
