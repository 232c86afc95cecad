#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "lib/json_writer.h"

// Events of a host's shared SSH connection. Their `tab_id` is always 0: the
// connection belongs to the host, which `host_id` names.
namespace wire {

// "ssh:connected" and "ssh:reconnecting".
struct SshConnectedEvent {
  std::int64_t host_id = 0;
  std::string host_label;
};
using SshReconnectingEvent = SshConnectedEvent;

enum class SshErrorKind { Auth, Connect, Channel, Other };

// "ssh:connect_error".
struct SshConnectErrorEvent {
  std::int64_t host_id = 0;
  std::string host_label;
  std::string hostname;
  std::string message;
  SshErrorKind kind = SshErrorKind::Other;
};

// "ssh:host_key_first_connect": no fingerprint stored yet; the page answers
// with ssh_confirm_host_key.
struct HostKeyFirstConnectEvent {
  std::int64_t host_id = 0;
  std::string fingerprint;
  std::string algorithm;
};

// "ssh:host_key_mismatch": the server's key differs from the stored one.
struct HostKeyMismatchEvent {
  std::int64_t host_id = 0;
  std::string stored_fp;
  std::string received_fp;
  std::string algorithm;
};

// "ssh:port_forward_error".
struct PortForwardErrorEvent {
  std::int64_t host_id = 0;
  std::optional<std::int64_t> forward_id;
  std::string message;
};

void write_json(lib::JsonWriter& out, const SshConnectedEvent& event);
void write_json(lib::JsonWriter& out, const SshConnectErrorEvent& event);
void write_json(lib::JsonWriter& out, const HostKeyFirstConnectEvent& event);
void write_json(lib::JsonWriter& out, const HostKeyMismatchEvent& event);
void write_json(lib::JsonWriter& out, const PortForwardErrorEvent& event);

}  // namespace wire
