#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "lib/result.h"
#include "sftp/progress_meter.h"

// The copy of one file from a source to a sink in pieces of at most
// TRANSFER_CHUNK_BYTES, shared by downloads, uploads and relays. Sources and
// sinks may keep several pieces in flight; the pieces reach the sink in
// order.
namespace ssh {

class ChunkSource {
 public:
  virtual ~ChunkSource() = default;
  // The next piece in order; none at the end of the file.
  virtual lib::Result<std::optional<std::string>> next() = 0;
};

class ChunkSink {
 public:
  virtual ~ChunkSink() = default;
  virtual lib::Result<void> write(std::string piece) = 0;
  // Every write has landed and the file is closed; only then is the copy whole.
  virtual lib::Result<void> finish() = 0;
};

// Copies everything `source` gives into `sink`, counting the bytes on
// `meter` and calling `report` with the running total whenever the meter
// says an event is due. A tree copy's meter also reports a finished file
// when enough time has passed.
lib::Result<void> copy_file(ChunkSource& source, ChunkSink& sink, sftp::ProgressMeter& meter,
                            const std::function<void(std::uint64_t)>& report);

}  // namespace ssh
