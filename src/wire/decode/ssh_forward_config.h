#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "wire/decode/decoder.h"

namespace wire {

// Direction of a port forward: local listener, remote listener, or SOCKS5.
enum class SshForwardKind { Local, Remote, Dynamic };

// One port forward of a saved host.
struct SshForwardConfig {
  std::optional<std::int64_t> id;  // row id, echoed in "ssh:port_forward_error"
  SshForwardKind kind = SshForwardKind::Local;
  std::string bind_host;
  std::uint16_t bind_port = 0;
  std::optional<std::string> target_host;
  std::optional<std::uint16_t> target_port;

  friend bool operator==(const SshForwardConfig&, const SshForwardConfig&) = default;
};

}  // namespace wire

template <>
struct wire::Decoder<wire::SshForwardKind> {
  static lib::Result<SshForwardKind> decode(const Json& value);
};

template <>
struct wire::Decoder<wire::SshForwardConfig> {
  static lib::Result<SshForwardConfig> decode(const Json& value);
};
