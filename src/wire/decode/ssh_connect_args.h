#pragma once

#include <cstdint>

#include "wire/decode/decoder.h"
#include "wire/decode/ssh_connect_config.h"

namespace wire {

// A host to open an SSH tab for, with the tab's size (argument `args` of
// connect_ssh_host).
struct SshConnectArgs {
  SshConnectConfig config;
  std::uint16_t cols = 0;
  std::uint16_t rows = 0;
  std::uint32_t cell_width_px = 0;
  std::uint32_t cell_height_px = 0;

  friend bool operator==(const SshConnectArgs&, const SshConnectArgs&) = default;
};

}  // namespace wire

template <>
struct wire::Decoder<wire::SshConnectArgs> {
  static lib::Result<SshConnectArgs> decode(const Json& value);
};
