#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ssh {

// Reason codes of a refused channel open (RFC 4254, 5.1).
inline constexpr std::uint32_t OPEN_ADMINISTRATIVELY_PROHIBITED = 1;
inline constexpr std::uint32_t OPEN_CONNECT_FAILED = 2;
inline constexpr std::uint32_t OPEN_UNKNOWN_CHANNEL_TYPE = 3;

// A channel open the server turned down: its reason code and its own words.
struct ChannelRefusal {
  std::uint32_t code = 0;
  std::string words;

  // The server will not open channels of this kind at all (forwarding off,
  // one session per connection), as opposed to failing one target.
  bool refuses_kind() const { return code == OPEN_ADMINISTRATIVELY_PROHIBITED || code == OPEN_UNKNOWN_CHANNEL_TYPE; }
  // The target's name did not resolve on the server's side.
  bool name_unresolved() const;
};

// The refusal in libssh's report of a failed open ("Channel opening
// failure: channel 43 error (1) only one 'session' channel allowed"); none
// for any other failure.
std::optional<ChannelRefusal> channel_refusal(const std::string& libssh_error);

}  // namespace ssh
