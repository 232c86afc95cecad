/*
 * Writes the two SFTP event payloads as JSON objects, one field call per key in a fixed order.
 */
#include "wire/events/sftp_events.h"

namespace wire {

void write_json(lib::JsonWriter& out, const SftpAvailabilityEvent& event) {
  out.begin_object();
  out.field("tab_id", event.tab_id);
  out.field("available", event.available);
  // Without a reason the key is left out altogether.
  if (event.reason) out.field("reason", event.reason);
  out.end_object();
}

void write_json(lib::JsonWriter& out, const TransferProgressEvent& event) {
  out.begin_object();
  out.field("tab_id", event.tab_id);
  out.field("transfer_id", event.transfer_id);
  out.field("transferred", event.transferred);
  // Passed to the writer even when empty, as is error, unlike reason above.
  out.field("total", event.total);
  out.field("done", event.done);
  out.field("error", event.error);
  out.end_object();
}

}  // namespace wire
