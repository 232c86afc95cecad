#pragma once

#include <optional>
#include <string>
#include <variant>

#include "wire/decode/decoder.h"

namespace wire {

// How to log in to a host: a password, a private key (with its passphrase
// when it is encrypted), or the identities of the SSH agent.
struct SshAuthConfig {
  struct Password {
    std::string password;
    friend bool operator==(const Password&, const Password&) = default;
  };
  struct Key {
    std::string private_key;
    std::optional<std::string> passphrase;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct Agent {
    friend bool operator==(const Agent&, const Agent&) = default;
  };

  std::variant<Password, Key, Agent> method;

  friend bool operator==(const SshAuthConfig&, const SshAuthConfig&) = default;
};

}  // namespace wire

// Tagged by "kind". An unknown tag is not repeated in the error, in case a
// secret ended up in the tag's place.
template <>
struct wire::Decoder<wire::SshAuthConfig> {
  static lib::Result<SshAuthConfig> decode(const Json& value);
};
