#include "input/legacy_encoder.h"

#include "input/control_table.h"
#include "input/legacy_table.h"
#include "input/us_layout.h"
#include "input/utf8_text.h"

namespace tvt::input {
namespace {

constexpr uint8_t kEsc = 0x1B;

enum class Step { Done, Continue };

// Enter and Escape with text the layout made of them (say, a dead key's
// output) send that text instead; Backspace with such text sends nothing.
Step writeFunctionKey(const KeyEncoderOptions& o, const KeyEvent& e, fmt::BufferWriter& w) {
  const LegacyEntry* entry = findLegacyEntry(
      e.key, {e.held(), o.cursorKeyApplication, o.keypadApplication(), o.modifyOtherKeysState2});
  if (!entry) return Step::Continue;
  if (!e.text.empty() && !isSingleControlByte(e.text)) {
    if (e.key == TVT_KEY_BACKSPACE) return Step::Done;
    if (e.key == TVT_KEY_ENTER || e.key == TVT_KEY_ESCAPE) return Step::Continue;
  }
  w.write(o.backarrowKeyMode ? entry->alternative.view() : entry->sequence.view());
  return Step::Done;
}

// The character a ctrl combination is looked up with: the one-byte text, or
// the key's US-layout character when ctrl is the only one of shift, ctrl and
// super held; kNoCodePoint when there is none.
char32_t controlCharacter(const KeyEvent& e) {
  if (e.text.size() == 1) return static_cast<uint8_t>(e.text[0]);
  char32_t us = usLayoutChar(e.key);
  if (us == 0 || (e.held() & (TVT_MODS_SHIFT | TVT_MODS_CTRL | TVT_MODS_SUPER)) != TVT_MODS_CTRL) {
    return kNoCodePoint;
  }
  return us;
}

Step writeControl(const KeyEvent& e, fmt::BufferWriter& w) {
  uint16_t held = e.held();
  if (!(held & TVT_MODS_CTRL) || (held & TVT_MODS_SUPER)) return Step::Continue;
  char32_t c = controlCharacter(e);
  if (c == kNoCodePoint) return Step::Continue;
  // Shift is part of ctrl+^ or ctrl+_, but ctrl+shift+letter is its own key.
  if ((held & TVT_MODS_SHIFT) && c >= U'@' && c <= U'Z') return Step::Continue;
  if (c >= U'A' && c <= U'Z' && e.unshifted >= 1 && e.unshifted <= 255) c = e.unshifted;
  int byte = controlByteFor(c);
  if (byte == kNoControl) return Step::Continue;
  if (e.effective() & TVT_MODS_ALT) w.writeByte(kEsc);
  w.writeByte(static_cast<uint8_t>(byte));
  return Step::Done;
}

// ESC and the unshifted character. Characters above ASCII go out UTF-8
// encoded, as the program reads the rest of its input.
void writeEscUnshifted(const KeyEvent& e, fmt::BufferWriter& w) {
  w.writeByte(kEsc);
  writeUtf8(w, e.unshifted);
}

bool hasByteUnshifted(const KeyEvent& e) { return e.unshifted >= 1 && e.unshifted <= 255; }

void writeText(const KeyEncoderOptions& o, const KeyEvent& e, fmt::BufferWriter& w) {
  uint16_t held = e.held();
  char32_t cp = singleCodePoint(e.text);
  bool modifiedOther = (cp >= 0x40 && cp <= 0x7F) || cp == U' ' ||
                       (held & (TVT_MODS_CTRL | TVT_MODS_ALT | TVT_MODS_SUPER));
  if (o.modifyOtherKeysState2 && cp != kNoCodePoint && held != 0 && modifiedOther) {
    w.write("\x1b[27;");
    w.writeDecimal(modifierParameter(held));
    w.writeByte(';');
    w.writeDecimal(cp);
    w.writeByte('~');
    return;
  }
  if ((held & TVT_MODS_CTRL) && cp != kNoCodePoint) {
    uint32_t mods = 4 + ((held & TVT_MODS_SHIFT) ? 1 : 0) + ((held & TVT_MODS_ALT) ? 2 : 0);
    char32_t code = cp;
    if ((held & TVT_MODS_SHIFT) && code >= U'A' && code <= U'Z') code += U'a' - U'A';
    if (code != e.unshifted) mods &= ~1u;
    w.write("\x1b[");
    w.writeDecimal(code);
    w.writeByte(';');
    w.writeDecimal(mods + 1);
    w.writeByte('u');
    return;
  }
  if ((e.effective() & TVT_MODS_ALT) && o.altEscPrefix) {
    if (e.text.size() == 1) {
      w.writeByte(kEsc);
      w.write(e.text);
      return;
    }
    if (hasByteUnshifted(e)) {
      writeEscUnshifted(e, w);
      return;
    }
  }
  w.write(e.text);
}

}  // namespace

void encodeLegacy(const KeyEncoderOptions& o, const KeyEvent& e, fmt::BufferWriter& w) {
  if (e.action == TVT_KEY_ACTION_RELEASE || e.composing) return;
  if (writeFunctionKey(o, e, w) == Step::Done) return;
  if (writeControl(e, w) == Step::Done) return;
  if (!e.text.empty()) {
    writeText(o, e, w);
  } else if ((e.effective() & TVT_MODS_ALT) && o.altEscPrefix && hasByteUnshifted(e)) {
    writeEscUnshifted(e, w);
  }
}

}  // namespace tvt::input
