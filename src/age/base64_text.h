#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace age {

// Standard base64 without padding, as age headers write it.
std::string base64_encode(std::span<const std::uint8_t> bytes);

// The bytes of `text`, which must be canonical unpadded standard base64
// (no padding, no line breaks, unused trailing bits zero); nullopt else.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace age
