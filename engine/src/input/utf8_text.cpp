/*
 * Decodes and checks key text one code point at a time. The text checks all step through
 * decodeUtf8At and rely on it leaving pos in place on failure, while writeUtf8 goes the other way.
 */
#include "input/utf8_text.h"

#include "unicode/utf8_encode.h"

namespace tvt::input {
namespace {

bool isContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

// pos must be below text.size(), since the lead byte is read unchecked. For E2 82 AC the lead
// gives 0x2, then 0x82, then 0x20AC.
char32_t decodeUtf8At(std::string_view text, size_t& pos) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  size_t left = text.size() - pos;
  uint8_t lead = bytes[pos];
  size_t len;
  char32_t cp;
  char32_t min;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    // min is the smallest value that needs this length; C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    len = 2, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    len = 3, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    len = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    return kNoCodePoint;
  }
  if (left < len) return kNoCodePoint;
  for (size_t i = 1; i < len; ++i) {
    if (!isContinuation(bytes[pos + i])) return kNoCodePoint;
    cp = (cp << 6) | (bytes[pos + i] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kNoCodePoint;
  pos += len;
  return cp;
}

bool isValidUtf8(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    // Must leave the loop at once: pos has not moved, so going on would never end.
    if (decodeUtf8At(text, pos) == kNoCodePoint) return false;
  }
  return true;
}

char32_t singleCodePoint(std::string_view text) {
  if (text.empty()) return kNoCodePoint;
  size_t pos = 0;
  char32_t cp = decodeUtf8At(text, pos);
  // On failure pos is still 0 and the text is not empty, so this also yields kNoCodePoint.
  return pos == text.size() ? cp : kNoCodePoint;
}

char32_t firstCodePoint(std::string_view text) {
  // The whole text is checked, so a bad byte at the end rejects it even when the first code point
  // is good.
  if (text.empty() || !isValidUtf8(text)) return kNoCodePoint;
  size_t pos = 0;
  return decodeUtf8At(text, pos);
}

bool isPrintableText(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    char32_t cp = decodeUtf8At(text, pos);
    if (cp == kNoCodePoint || !isPrintable(cp)) return false;
  }
  return true;
}

void writeUtf8(fmt::BufferWriter& w, char32_t cp) {
  char bytes[unicode::kMaxUtf8Bytes];
  w.write(std::string_view(bytes, unicode::encodeUtf8(cp, bytes)));
}

}  // namespace tvt::input
