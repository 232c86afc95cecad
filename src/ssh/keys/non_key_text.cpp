#include "ssh/keys/non_key_text.h"

#include <array>

namespace ssh::keys {
namespace {

constexpr std::string_view KEY_TEXT_WHITESPACE = " \t\r\n";

std::string_view without_leading_space(std::string_view text) {
  const std::size_t first = text.find_first_not_of(KEY_TEXT_WHITESPACE);
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

bool starts_with_any(std::string_view text, const auto& prefixes) {
  for (std::string_view prefix : prefixes) {
    if (text.starts_with(prefix)) return true;
  }
  return false;
}

// An authorized_keys line, or a public key in RFC 4716 or PEM armour.
bool is_public_key(std::string_view text) {
  static constexpr std::array<std::string_view, 7> PREFIXES = {
      "ssh-", "ecdsa-sha2-", "sk-ssh-", "sk-ecdsa-", "---- BEGIN SSH2 PUBLIC KEY", "-----BEGIN PUBLIC KEY-----",
      "-----BEGIN RSA PUBLIC KEY-----"};
  return starts_with_any(text, PREFIXES);
}

}  // namespace

std::optional<std::string> non_key_description(std::string_view text) {
  const std::string_view start = without_leading_space(text);
  if (is_public_key(start)) return "this is a public key; Tolmo needs the private key (the file without .pub)";
  if (start.starts_with("PuTTY-User-Key-File-")) {
    return "this is a PuTTY key file, which Tolmo cannot read; export it from PuTTYgen as an OpenSSH key";
  }
  if (start.find("-----BEGIN ") == std::string_view::npos) return NOT_A_READABLE_KEY;
  return std::nullopt;
}

}  // namespace ssh::keys
