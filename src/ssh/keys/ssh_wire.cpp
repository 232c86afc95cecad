#include "ssh/keys/ssh_wire.h"

namespace ssh::keys {

std::optional<std::span<const std::uint8_t>> WireReader::bytes(std::size_t count) {
  if (count > data_.size() - at_) return std::nullopt;
  auto field = data_.subspan(at_, count);
  at_ += count;
  return field;
}

std::optional<std::uint32_t> WireReader::u32() {
  auto field = bytes(4);
  if (!field) return std::nullopt;
  return (std::uint32_t{(*field)[0]} << 24) | (std::uint32_t{(*field)[1]} << 16) | (std::uint32_t{(*field)[2]} << 8) |
         std::uint32_t{(*field)[3]};
}

std::optional<std::span<const std::uint8_t>> WireReader::string() {
  auto length = u32();
  if (!length) return std::nullopt;
  return bytes(*length);
}

void put_u32(KeyBytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_string(KeyBytes& out, std::span<const std::uint8_t> value) {
  put_u32(out, static_cast<std::uint32_t>(value.size()));
  out.insert(out.end(), value.begin(), value.end());
}

void put_string(KeyBytes& out, std::string_view value) { put_string(out, as_bytes(value)); }

}  // namespace ssh::keys
