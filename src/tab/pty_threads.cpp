/*
 * Moves bytes between a pseudo-terminal and the tab's channels. The reader loop fills a buffer and
 * sends it on; the writer loop drains the queue into a sink, which for a local tab is PtyByteSink.
 */
#include "tab/pty_threads.h"

#include <system_error>

namespace tab {

namespace {

Bytes read_buffer(const Receiver<Bytes>& spares) {
  // Does not wait: without a spare, a new buffer is allocated.
  TryRecv<Bytes> spare = spares.try_recv();
  Bytes buffer = spare.value ? std::move(*spare.value) : Bytes();
  // The read fills the buffer's size, not its capacity, so a spare cut to its last read must grow
  // back.
  buffer.resize(READ_CHUNK);
  return buffer;
}

}  // namespace

void pty_reader_thread(Sender<TerminalOutput> output, const Receiver<Bytes>& spares, pty::PtyReader reader) {
  for (;;) {
    Bytes buffer = read_buffer(spares);
    const std::size_t n = reader.read(buffer);
    if (n == 0) {
      (void)output.send(TerminalOutput::end());
      return;
    }
    buffer.resize(n);
    if (!output.send(TerminalOutput::data(std::move(buffer)))) return;
  }
}

void pty_writer_thread(const Receiver<Bytes>& queue, const std::shared_ptr<ByteSink>& sink) {
  while (auto chunk = queue.recv()) {
    if (!sink->write(*chunk)) return;
    (void)sink->flush();
  }
}

lib::Result<void> PtyByteSink::write(std::span<const std::uint8_t> bytes) {
  if (!writer_.write_all(bytes)) {
    // write_all gives no cause, so a hang-up and a write error are both reported as a broken pipe.
    return lib::AppError::Io{std::make_error_code(std::errc::broken_pipe), "write to pty"};
  }
  return {};
}

}  // namespace tab
