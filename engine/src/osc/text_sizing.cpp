// OSC 66: kitty's text sizing protocol, "key=value:key=value;text". Bad
// metadata is logged and skipped; only a bad text rejects the command.
#include "osc/build_input.h"
#include "osc/number.h"
#include "sys/log.h"

namespace tvt::osc {
namespace {

constexpr std::string_view kScope = "kitty_text_sizing";
constexpr size_t kMaxTextLen = 4096;

// Length of the well-formed UTF-8 sequence starting at text[i], or 0.
size_t sequenceLength(std::string_view text, size_t i, uint32_t& cp) {
  const auto at = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = at(i);
  size_t len = 0;
  // These bounds apply to the second byte only; later bytes take the full 0x80 to 0xBF. Four leads
  // narrow them: 0xE0 and 0xF0 raise lo to refuse overlong forms, 0xED lowers hi to refuse
  // surrogates, and 0xF4 lowers hi to stop at U+10FFFF.
  uint8_t lo = 0x80, hi = 0xBF;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    cp = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    cp = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as malformed; the loop below relies on this
  // to stay inside the view.
  if (i + len > text.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const uint8_t byte = at(i + k);
    if (byte < (k == 1 ? lo : 0x80) || byte > (k == 1 ? hi : 0xBF)) return 0;
    cp = (cp << 6) | (byte & 0x3F);
  }
  return len;
}

// Well-formed UTF-8 without C0, DEL or C1 code points.
bool escapeCodeSafe(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    const size_t len = sequenceLength(text, i, cp);
    // The control test needs the decoded code point, because C1 characters take two bytes here:
    // 0xC2 0x9B decodes to (0x02 << 6) | 0x1B = 0x9B and is refused.
    if (len == 0 || cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
    i += len;
  }
  return true;
}

void logInvalidValue(std::string_view key) {
  log::warn(kScope, "invalid value for key '", key, "': ", "error.", "InvalidValue");
}

// Stores value into the field the key names, if it is in that field's range.
void applyKey(KittyTextSizing& out, std::string_view key, uint8_t value) {
  const auto inRange = [&](uint8_t lo, uint8_t hi) {
    if (value >= lo && value <= hi) return true;
    logInvalidValue(key);
    return false;
  };
  switch (key[0]) {
    case 's': if (inRange(1, 7)) out.scale = value; return;
    case 'w': if (inRange(0, 7)) out.width = value; return;
    case 'n': if (inRange(0, 15)) out.numerator = value; return;
    case 'd': if (inRange(0, 15)) out.denominator = value; return;
    case 'v': if (inRange(0, 2)) out.valign = static_cast<VerticalAlign>(value); return;
    case 'h': if (inRange(0, 2)) out.halign = static_cast<HorizontalAlign>(value); return;
    default: log::warn(kScope, "unknown key: '", key, "'");
  }
}

void applyPiece(KittyTextSizing& out, std::string_view piece) {
  const size_t eq = piece.find('=');
  // Lets through a lone key or a key with '=' at index 1: "s=2" goes on to the parser, "s" reaches
  // the missing value warning, and "", "=2" and "sc=2" stop here. applyKey relies on this when it
  // reads key[0].
  if (piece.empty() || (eq != std::string_view::npos && eq != 1) ||
      (eq == std::string_view::npos && piece.size() > 1)) {
    log::warn(kScope, "key must be a single character");
    return;
  }
  const std::string_view key = piece.substr(0, 1);
  if (eq == std::string_view::npos) {
    log::warn(kScope, "missing value");
    return;
  }
  const auto value = parseSigned(piece.substr(2), 15);
  if (!value) {
    logInvalidValue(key);
    return;
  }
  applyKey(out, key, static_cast<uint8_t>(*value));
}

void applyMetadata(KittyTextSizing& out, std::string_view metadata) {
  // Without this, the loop would hand one empty piece to applyPiece and log a warning for a
  // payload such as ";text".
  if (metadata.empty()) return;
  size_t start = 0;
  while (true) {
    const size_t end = metadata.find(':', start);
    // For the last piece end is npos, and substr clamps the oversized length to what is left. A
    // trailing ':' leaves start at the view's size, which substr accepts, so the piece is empty
    // and gets logged.
    applyPiece(out, metadata.substr(start, end - start));
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

}  // namespace

Built buildTextSizing(BuildInput& in) {
  if (!in.takeText()) return Built::rejected;
  const std::string_view payload = in.bytes();
  const size_t semicolon = payload.find(';');
  if (semicolon == std::string_view::npos) {
    log::warn(kScope, "missing semicolon before payload");
    return Built::rejected;
  }
  KittyTextSizing sizing;
  sizing.text = payload.substr(semicolon + 1);
  if (sizing.text.size() > kMaxTextLen) {
    log::warn(kScope, "payload is too long");
    return Built::rejected;
  }
  if (!escapeCodeSafe(sizing.text)) {
    log::warn(kScope, "payload is not escape code safe UTF-8");
    return Built::rejected;
  }
  // Runs after the text checks, so a rejected command logs nothing about its keys. Pieces apply
  // from left to right: "s=2:s=3" ends with scale 3, while "s=2:s=9" keeps 2 because 9 is out of
  // range.
  applyMetadata(sizing, payload.substr(0, semicolon));
  in.command.payload = sizing;
  return Built::command;
}

}  // namespace tvt::osc
