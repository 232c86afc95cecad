#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "wire/decode/ssh_forward_config.h"

namespace ssh {

// A remote forward the server may open channels for: where it listens and
// where each channel is carried to on this machine.
struct RemoteForwardEntry {
  std::string bind_host;
  std::string target_host;
  std::uint16_t bind_port = 0;
  std::uint16_t target_port = 0;
};

// The remote forwards of a host's settings that name a target, in order.
std::vector<RemoteForwardEntry> remote_forward_list(const std::vector<wire::SshForwardConfig>& forwards);

// The first entry for a forwarded-tcpip channel to `address`:`port`: same
// port, and the same host byte for byte or one that stands for every
// address ("", "*", "0.0.0.0").
std::optional<RemoteForwardEntry> match_remote_forward(const std::vector<RemoteForwardEntry>& list,
                                                       const std::string& address, std::uint16_t port);

}  // namespace ssh
