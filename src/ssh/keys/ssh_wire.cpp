/*
 * Appends SSH numbers and strings to a key buffer; both string forms end in a length from put_u32
 * followed by the raw bytes.
 */
#include "ssh/keys/ssh_wire.h"

namespace ssh::keys {

void put_u32(KeyBytes& out, std::uint32_t value) {
  // Highest byte first: 0x00000107 goes out as 00 00 01 07.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_string(KeyBytes& out, std::span<const std::uint8_t> value) {
  put_u32(out, static_cast<std::uint32_t>(value.size()));
  out.insert(out.end(), value.begin(), value.end());
}

void put_string(KeyBytes& out, std::string_view value) { put_string(out, as_bytes(value)); }

}  // namespace ssh::keys
