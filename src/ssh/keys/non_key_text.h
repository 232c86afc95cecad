#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ssh::keys {

inline constexpr const char* NOT_A_READABLE_KEY =
    "not a private key Tolmo can read (an OpenSSH, PEM or PKCS#8 private key is needed)";

// What a text is when it plainly is not a private key (a public key line,
// a PuTTY key file, text without armour), in words for the user; none for
// a text that may be one.
std::optional<std::string> non_key_description(std::string_view text);

}  // namespace ssh::keys
