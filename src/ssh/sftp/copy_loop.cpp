/*
 * Moves pieces from source to sink until the source runs out, then finishes the sink; the first
 * failure ends the copy and is returned.
 */
#include "ssh/sftp/copy_loop.h"

namespace ssh {

lib::Result<void> copy_file(ChunkSource& source, ChunkSink& sink, sftp::ProgressMeter& meter,
                            const std::function<void(std::uint64_t)>& report) {
  for (;;) {
    auto piece = source.next();
    if (!piece) return piece.error();
    if (!piece.value()) break;
    // Taken before the move below, after which the piece's size can't be relied on.
    const std::uint64_t size = piece.value()->size();
    if (auto written = sink.write(std::move(*piece.value())); !written) return written;
    if (meter.add(size)) report(meter.transferred());
  }
  if (auto finished = sink.finish(); !finished) return finished;
  if (meter.file_finished()) report(meter.transferred());
  return {};
}

}  // namespace ssh
