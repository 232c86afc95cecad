#include "age/base64_text.h"

#include <sodium.h>

namespace age {
namespace {
constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL_NO_PADDING;
}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), kVariant), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), kVariant);
  out.pop_back();  // the terminating NUL
  return out;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  std::vector<std::uint8_t> out(text.size() * 3 / 4 + 1);
  std::size_t size = 0;
  // Without an end pointer the whole text must decode; libsodium also
  // refuses non-zero unused bits, which keeps the encoding canonical.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &size, nullptr, kVariant) != 0) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

}  // namespace age
