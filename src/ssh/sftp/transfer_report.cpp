/*
 * Turns a transfer's running count and its outcome into JSON events for one window. Both public
 * calls go through emit and keep no state, so the caller decides how often to report and must call
 * done last.
 */
#include "ssh/sftp/transfer_report.h"

#include "wire/events/event_names.h"
#include "wire/events/sftp_events.h"
#include "lib/json_writer.h"

namespace ssh {

void TransferReport::emit(std::uint64_t transferred, std::optional<std::uint64_t> total, bool done,
                          std::optional<std::string> error) const {
  // Without an emitter nothing is sent, yet done still returns its outcome.
  if (!emitter) return;
  lib::JsonWriter out;
  wire::write_json(out, wire::TransferProgressEvent{tab_id, transfer_id, transferred, total, done,
                                                            std::move(error)});
  (void)emitter->emit_to(window_label, wire::events::SFTP_TRANSFER_PROGRESS, out.text());
}

void TransferReport::progress(std::uint64_t transferred, std::optional<std::uint64_t> total) const {
  emit(transferred, total, false, std::nullopt);
}

lib::Result<std::uint64_t> TransferReport::done(std::optional<std::uint64_t> total,
                                                lib::Result<std::uint64_t> outcome) const {
  if (outcome) {
    emit(outcome.value(), total, true, std::nullopt);
  } else {
    // The error is turned into text for the event, because `outcome` itself is returned below.
    emit(0, total, true, lib::to_string(outcome.error()));
  }
  return outcome;
}

}  // namespace ssh
