/*
 * Turns the records for a host's shared SSH connection into JSON objects. Each write_json overload
 * lets begin_connection_event open the object and write the two leading ids, then adds its own
 * fields and closes the object.
 */
#include "wire/events/ssh_events.h"

namespace wire {
namespace {

// Leaves the object open, so the caller must still call end_object once its own fields are
// written.
void begin_connection_event(lib::JsonWriter& out, std::int64_t host_id) {
  out.begin_object();
  out.field("tab_id", 0u);
  out.field("host_id", host_id);
}

const char* kind_name(SshErrorKind kind) {
  switch (kind) {
    case SshErrorKind::Auth: return "auth";
    case SshErrorKind::Connect: return "connect";
    case SshErrorKind::Channel: return "channel";
    // Leaves the switch so that this kind and a value outside the enumeration share the return
    // below.
    case SshErrorKind::Other: break;
  }
  return "other";
}

}  // namespace

void write_json(lib::JsonWriter& out, const SshConnectedEvent& event) {
  begin_connection_event(out, event.host_id);
  out.field("host_label", event.host_label);
  out.end_object();
}

void write_json(lib::JsonWriter& out, const SshConnectErrorEvent& event) {
  begin_connection_event(out, event.host_id);
  out.field("host_label", event.host_label);
  out.field("hostname", event.hostname);
  out.field("message", event.message);
  out.field("kind", kind_name(event.kind));
  out.end_object();
}

void write_json(lib::JsonWriter& out, const HostKeyFirstConnectEvent& event) {
  begin_connection_event(out, event.host_id);
  out.field("fingerprint", event.fingerprint);
  out.field("algorithm", event.algorithm);
  out.end_object();
}

void write_json(lib::JsonWriter& out, const HostKeyMismatchEvent& event) {
  begin_connection_event(out, event.host_id);
  out.field("stored_fp", event.stored_fp);
  out.field("received_fp", event.received_fp);
  out.field("algorithm", event.algorithm);
  out.end_object();
}

void write_json(lib::JsonWriter& out, const PortForwardErrorEvent& event) {
  begin_connection_event(out, event.host_id);
  // An event without a forward_id still carries the key, with null as its value.
  out.field("forward_id", event.forward_id);
  out.field("message", event.message);
  out.end_object();
}

}  // namespace wire
