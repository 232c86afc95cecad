/*
 * Decodes base64 over its own input, using a table built at compile time that maps each byte to
 * its 6-bit value or to a marker for space, padding or invalid.
 */
#include "kitty/base64.h"

namespace tvt::kitty {

namespace {

// The markers lie above 63, so they cannot clash with a symbol's value.
constexpr uint8_t kInvalid = 0xff;
constexpr uint8_t kSpace = 0xfe;
constexpr uint8_t kPad = 0xfd;

struct DecodeTable {
  uint8_t value[256];
  constexpr DecodeTable() : value() {
    for (auto& v : value) v = kInvalid;
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (uint8_t i = 0; i < 64; ++i) value[static_cast<uint8_t>(alphabet[i])] = i;
    for (char c : {' ', '\t', '\n', '\f', '\r'}) value[static_cast<uint8_t>(c)] = kSpace;
    value[static_cast<uint8_t>('=')] = kPad;
  }
};

constexpr DecodeTable kTable;

}  // namespace

std::optional<size_t> decodeBase64InPlace(uint8_t* text, size_t len) {
  size_t out = 0;
  size_t symbols = 0;
  size_t pads = 0;
  uint32_t acc = 0;
  for (size_t i = 0; i < len; ++i) {
    uint8_t v = kTable.value[text[i]];
    if (v == kSpace) continue;
    if (v == kInvalid) return std::nullopt;
    if (v == kPad) {
      if (++pads > 2) return std::nullopt;
      continue;
    }
    if (pads != 0) return std::nullopt;  // data after padding
    acc = (acc << 6) | v;
    if (++symbols % 4 == 0) {
      // Four symbols have been read for every three bytes written, so unread input is not
      // overwritten. Text that fails later has already been partly replaced.
      text[out++] = static_cast<uint8_t>(acc >> 16);
      text[out++] = static_cast<uint8_t>(acc >> 8);
      text[out++] = static_cast<uint8_t>(acc);
      acc = 0;
    }
  }
  size_t rest = symbols % 4;
  // One symbol carries 6 bits, too few for a byte.
  if (rest == 1) return std::nullopt;
  if (pads != 0 && rest + pads != 4) return std::nullopt;
  if (rest == 2) {
    // Two symbols hold 12 bits, of which the low 4 are dropped: "QQ" gives 1040, and 1040 >> 4 =
    // 65.
    text[out++] = static_cast<uint8_t>(acc >> 4);
  } else if (rest == 3) {
    text[out++] = static_cast<uint8_t>(acc >> 10);
    text[out++] = static_cast<uint8_t>(acc >> 2);
  }
  return out;
}

}  // namespace tvt::kitty
