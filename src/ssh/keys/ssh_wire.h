#pragma once

// The SSH wire forms that key containers use (RFC 4251 section 5): 32-bit
// big-endian numbers and length-prefixed strings.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ssh/keys/key_bytes.h"

namespace ssh::keys {

// Reads fields off a byte range; every read checks the bounds and gives
// nothing once the data runs out.
class WireReader {
 public:
  explicit WireReader(std::span<const std::uint8_t> data) : data_(data) {}

  std::optional<std::uint32_t> u32();
  std::optional<std::span<const std::uint8_t>> string();
  std::optional<std::span<const std::uint8_t>> bytes(std::size_t count);
  std::span<const std::uint8_t> rest() const { return data_.subspan(at_); }
  bool at_end() const { return at_ == data_.size(); }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t at_ = 0;
};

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
