#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "age/age_file.h"
#include "age/output_room.h"

namespace age::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }
inline std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A plaintext whose every chunk differs, so a misplaced chunk shows.
inline Bytes pattern(std::size_t size) {
  Bytes out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>((i * 131 + i / 65536) & 0xff);
  return out;
}

// Output that grows by each room asked for.
inline OutputRoom room_at_end(Bytes& out) {
  return [&out](std::size_t size) -> lib::Result<std::span<std::uint8_t>> {
    out.resize(out.size() + size);
    return std::span<std::uint8_t>(out).last(size);
  };
}

// Work factor 1 keeps the key derivation instant; the format is the same.
inline constexpr EncryptOptions kFast{1};

// The display text of a failed result, or "ok".
template <class R>
std::string outcome(const R& result) {
  return result ? std::string("ok") : lib::to_string(result.error());
}

}  // namespace age::testing
