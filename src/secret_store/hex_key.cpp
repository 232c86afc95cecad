/*
 * Turns each pair of hex digits into one byte and stops at the first character that is not a
 * digit.
 */
#include "secret_store/hex_key.h"

#include <string>

namespace secret_store {
namespace {

int nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

lib::Result<SecretBytes> decode_hex(std::string_view hex) {
  if (hex.size() % 2 != 0) return lib::AppError::Crypto{"Odd number of digits"};
  SecretBytes bytes;
  // Reserving the full size up front means the secret is not copied to a new buffer as it grows.
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = nibble(hex[i]);
    const int low = nibble(hex[i + 1]);
    // The rejected character is not a digit, so it tells nothing of the key.
    if (high < 0) return lib::AppError::Crypto{"Invalid character " + std::string(1, hex[i]) + " at position " + std::to_string(i)};
    if (low < 0) {
      return lib::AppError::Crypto{"Invalid character " + std::string(1, hex[i + 1]) + " at position " +
                                   std::to_string(i + 1)};
    }
    // For "4f", high is 4 and low is 15, so the byte is 4 * 16 + 15 = 79.
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return bytes;
}

}  // namespace secret_store
