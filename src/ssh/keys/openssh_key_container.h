#pragma once

// The "openssh-key-v1" container of OpenSSH's private key files: cipher and
// key-derivation names and options, the public key, and the private
// section, encrypted unless the cipher is "none".

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/wiping_allocator.h"
#include "ssh/keys/key_bytes.h"

namespace ssh::keys {

inline constexpr std::string_view OPENSSH_KEY_BEGIN = "-----BEGIN OPENSSH PRIVATE KEY-----";
inline constexpr std::string_view OPENSSH_KEY_END = "-----END OPENSSH PRIVATE KEY-----";
// Far above the largest key OpenSSH writes (RSA 16384 is about 13 KiB).
inline constexpr std::size_t MAX_KEY_TEXT_BYTES = 256 * 1024;

struct OpensshKeyContainer {
  std::string cipher;
  std::string kdf;
  std::vector<std::uint8_t> kdf_options;
  std::vector<std::uint8_t> public_key;
  KeyBytes private_section;
  // What follows the private section: an authenticated cipher's tag.
  std::vector<std::uint8_t> trailer;
};

bool is_openssh_key_text(std::string_view text);

// The container of a text in OpenSSH's armour; none when the text is
// damaged (bad armour or Base64, fields cut short, not exactly one key).
std::optional<OpensshKeyContainer> parse_openssh_key(std::string_view text);

// An unencrypted container for one key, in OpenSSH's armour. The private
// section must already be padded to a multiple of 8 bytes.
lib::SecretString openssh_key_text(std::span<const std::uint8_t> public_key, std::span<const std::uint8_t> private_section);

}  // namespace ssh::keys
