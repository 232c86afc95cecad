/*
 * Checks, repairs and trims UTF-8 text in a single forward pass, without tables or locale. Each
 * public function steps through the bytes with the same decoder, which advances the position by at
 * least one byte per call, so the loops end on malformed input too. They therefore agree on where
 * a bad sequence ends.
 */
#include "lib/unicode_text.h"

#include <cstddef>
#include <cstdint>

namespace lib {
namespace {

// Lies above U+10FFFF, so no decoded character can equal it.
constexpr char32_t kNoCodePoint = 0xFFFFFFFF;

// Decodes the UTF-8 sequence at `pos`, advancing `pos` past it. An invalid
// sequence (bad lead, bad continuation, overlong, surrogate, beyond U+10FFFF)
// consumes its maximal valid prefix, at least one byte, and yields kNoCodePoint.
char32_t decode_one(std::string_view s, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t length = 0;
  char32_t cp = 0;
  // The bounds for the next byte; a few leads narrow them for the second byte only. E0 80 would
  // encode a value below U+0800 in three bytes, so after E0 the second byte starts at A0.
  std::uint8_t lo = 0x80, hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    ++pos;
    return kNoCodePoint;
  }
  std::size_t i = pos + 1;
  for (std::size_t n = 1; n < length; ++n, ++i) {
    if (i >= s.size() || byte(i) < lo || byte(i) > hi) {
      // The offending byte is left unread, since it may start a character of its own: in E2 82 78
      // the position stops at 2 and the next call yields "x".
      pos = i;
      return kNoCodePoint;
    }
    cp = (cp << 6) | (byte(i) & 0x3F);
    lo = 0x80, hi = 0xBF;
  }
  pos = i;
  return cp;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    if (decode_one(bytes, pos) == kNoCodePoint) return false;
  }
  return true;
}

// `pos` must lie inside `bytes`, as the lead byte is read without a bounds check.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t pos) {
  std::size_t end = pos;
  return decode_one(bytes, end) == kNoCodePoint ? 0 : end - pos;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t start = pos;
    if (decode_one(bytes, pos) == kNoCodePoint) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(bytes.substr(start, pos - start));
    }
  }
  return out;
}

std::string_view trim_whitespace(std::string_view text) {
  // `first` equal to the size means that nothing but white space has been seen so far.
  std::size_t first = text.size(), last = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    // An invalid sequence is not white space, so it is kept at either end.
    if (!is_white_space(decode_one(text, pos))) {
      if (first == text.size()) first = start;
      last = pos;
    }
  }
  return first == text.size() ? std::string_view() : text.substr(first, last - first);
}

}  // namespace lib
