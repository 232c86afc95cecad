#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "lib/json_writer.h"

namespace wire {

// "sftp:availability": whether an SFTP session is open for a consumer.
struct SftpAvailabilityEvent {
  std::uint64_t tab_id = 0;  // the consumer id
  bool available = false;
  // Unavailable: why the session could not open, when that is known (the
  // server refused a second session, say).
  std::optional<std::string> reason;
};

// "sftp:transfer_progress": a running transfer's progress; `done` on the last
// report, with `error` when it failed.
struct TransferProgressEvent {
  std::uint64_t tab_id = 0;  // the consumer id
  std::uint64_t transfer_id = 0;
  std::uint64_t transferred = 0;
  std::optional<std::uint64_t> total;
  bool done = false;
  std::optional<std::string> error;
};

void write_json(lib::JsonWriter& out, const SftpAvailabilityEvent& event);
void write_json(lib::JsonWriter& out, const TransferProgressEvent& event);

}  // namespace wire
