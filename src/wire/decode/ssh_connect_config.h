#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "wire/decode/decoder.h"
#include "wire/decode/ssh_auth_config.h"
#include "wire/decode/ssh_forward_config.h"

namespace wire {

// One saved host's connection settings as the page sends them.
struct SshConnectConfig {
  std::int64_t host_id = 0;
  std::string label;
  std::string hostname;
  std::uint16_t port = 0;
  std::string username;
  SshAuthConfig auth;
  std::optional<std::string> stored_fingerprint;  // none on a first connection
  std::vector<SshForwardConfig> forwards;
  bool disable_sftp = false;
  bool disable_ssh = false;

  friend bool operator==(const SshConnectConfig&, const SshConnectConfig&) = default;
};

}  // namespace wire

template <>
struct wire::Decoder<wire::SshConnectConfig> {
  static lib::Result<SshConnectConfig> decode(const Json& value);
};
