#pragma once

// Writing the SSH wire forms that key containers use (RFC 4251 section 5):
// 32-bit big-endian numbers and length-prefixed strings, into wiping memory.
// They are read with sftp::PacketReader, as SFTP packets are.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ssh/keys/key_bytes.h"

namespace ssh::keys {

void put_u32(KeyBytes& out, std::uint32_t value);
void put_string(KeyBytes& out, std::span<const std::uint8_t> value);
void put_string(KeyBytes& out, std::string_view value);

inline std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
inline std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace ssh::keys
