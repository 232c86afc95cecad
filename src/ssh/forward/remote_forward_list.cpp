/*
 * Turns the configured remote forwards into a lookup list and finds the entry for a channel by
 * bind address and port. The first match in configuration order wins.
 */
#include "ssh/forward/remote_forward_list.h"

namespace ssh {

std::vector<RemoteForwardEntry> remote_forward_list(const std::vector<wire::SshForwardConfig>& forwards) {
  std::vector<RemoteForwardEntry> list;
  for (const auto& f : forwards) {
    // Both target fields are optional and dereferenced below, so an entry lacking either is left
    // out.
    if (f.kind != wire::SshForwardKind::Remote || !f.target_host || !f.target_port) continue;
    list.push_back({f.bind_host, *f.target_host, f.bind_port, *f.target_port});
  }
  return list;
}

std::optional<RemoteForwardEntry> match_remote_forward(const std::vector<RemoteForwardEntry>& list,
                                                       const std::string& address, std::uint16_t port) {
  for (const RemoteForwardEntry& entry : list) {
    if (entry.bind_port != port) continue;
    const std::string& host = entry.bind_host;
    if (host == address || host.empty() || host == "*" || host == "0.0.0.0") return entry;
  }
  return std::nullopt;
}

}  // namespace ssh
