#include "tab/pty_threads.h"

#include <system_error>

namespace tab {

void pty_reader_thread(Sender<TerminalOutput> output, pty::PtyReader reader) {
  Bytes buffer(READ_CHUNK);
  for (;;) {
    const std::size_t n = reader.read(buffer);
    if (n == 0) {
      (void)output.send(TerminalOutput::end());
      return;
    }
    if (!output.send(TerminalOutput::data(Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n))))) {
      return;
    }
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
    return lib::AppError::Io{std::make_error_code(std::errc::broken_pipe), "write to pty"};
  }
  return {};
}

}  // namespace tab
