/*
 * Turns a key event into a kitty escape code, or into plain text or nothing where the flags ask
 * for less. encodeKitty first drops the releases and composing keys that are not to be reported,
 * then takes the number and final character from kittyKeyFor or, failing that, the event's
 * unshifted character. writePlain gets the first chance at keys that may stay unencoded; the rest
 * go to writeNumberForm or writeLetterForm by their final character. No state is kept between
 * events, so the order of these checks alone decides the output.
 */
#include "input/kitty_encoder.h"

#include "input/kitty_keys.h"
#include "input/us_layout.h"
#include "input/utf8_text.h"

namespace tvt::input {
namespace {

bool isEnterTabOrBackspace(TvtKey key) {
  return key == TVT_KEY_ENTER || key == TVT_KEY_TAB || key == TVT_KEY_BACKSPACE;
}

// The protocol's modifier bits: shift 1, alt 2, ctrl 4, super 8, caps lock
// 64, num lock 128.
uint32_t kittyModifiers(uint16_t mods) {
  return ((mods & TVT_MODS_SHIFT) ? 1 : 0) + ((mods & TVT_MODS_ALT) ? 2 : 0) +
         ((mods & TVT_MODS_CTRL) ? 4 : 0) + ((mods & TVT_MODS_SUPER) ? 8 : 0) +
         ((mods & TVT_MODS_CAPS_LOCK) ? 64 : 0) + ((mods & TVT_MODS_NUM_LOCK) ? 128 : 0);
}

uint32_t eventType(TvtKeyAction action) {
  switch (action) {
    case TVT_KEY_ACTION_REPEAT:
      return 2;
    case TVT_KEY_ACTION_RELEASE:
      return 3;
    default:
      return 1;
  }
}

struct AlternateKeys {
  char32_t shifted = 0;
  char32_t base = 0;
};

AlternateKeys alternateKeys(const KeyEvent& e, uint32_t code) {
  AlternateKeys alt;
  // Codes below 32 and 127 stand for keys such as Escape 27 or Insert 2, not characters, so they
  // get no alternates.
  if (code < 32 || code == 0x7F) return alt;
  if (!e.text.empty() && !isValidUtf8(e.text)) return alt;
  // Shift+a with text "A" has code 97 and first 65, so the key field becomes 97:65.
  if ((e.mods & TVT_MODS_SHIFT) && !e.text.empty()) {
    char32_t first = firstCodePoint(e.text);
    if (first != code) alt.shifted = first;
  }
  char32_t us = usLayoutChar(e.key);
  // A Cyrillic key in the place of US c has code 1089 and us 99, giving 1089::99. Text that
  // already is the US character, or is not a single code point, reports no base.
  if (us != 0 && us != code) {
    char32_t single = e.text.empty() ? 0 : singleCodePoint(e.text);
    if (e.text.empty() || (single != kNoCodePoint && single != us)) alt.base = us;
  }
  return alt;
}

// Text goes along only when no modifier turns the key into a command.
bool reportsAssociatedText(const KeyEvent& e, uint8_t flags) {
  return (flags & TVT_KITTY_KEY_REPORT_ASSOCIATED) && e.action != TVT_KEY_ACTION_RELEASE &&
         !(e.mods & (TVT_MODS_ALT | TVT_MODS_CTRL | TVT_MODS_SUPER)) && isValidUtf8(e.text);
}

// ";" or ";;" and the text's printable code points joined by ":"; nothing
// when it has none.
void writeAssociatedText(const KeyEvent& e, bool wroteModifiers, fmt::BufferWriter& w) {
  bool first = true;
  for (size_t pos = 0; pos < e.text.size();) {
    char32_t cp = decodeUtf8At(e.text, pos);
    if (cp == kNoCodePoint) return;  // the caller checked the text; never reached
    if (!isPrintable(cp)) continue;
    if (first) w.write(wroteModifiers ? ";" : ";;");
    else w.writeByte(':');
    w.writeDecimal(cp);
    first = false;
  }
}

void writeNumberForm(const KeyEvent& e, uint8_t flags, uint32_t code, char final,
                     fmt::BufferWriter& w) {
  uint32_t mods = kittyModifiers(e.mods);
  bool reportsType = (flags & TVT_KITTY_KEY_REPORT_EVENTS) && e.action != TVT_KEY_ACTION_PRESS;
  w.write("\x1b[");
  w.writeDecimal(code);
  if (flags & TVT_KITTY_KEY_REPORT_ALTERNATES) {
    AlternateKeys alt = alternateKeys(e, code);
    if (alt.shifted) {
      w.writeByte(':');
      w.writeDecimal(alt.shifted);
    }
    if (alt.base) {
      w.write(alt.shifted ? ":" : "::");
      w.writeDecimal(alt.base);
    }
  }
  // The event type hangs on the modifier field, so a release without modifiers still writes that
  // field: ;1:3.
  bool wroteModifiers = reportsType || mods != 0;
  if (wroteModifiers) {
    w.writeByte(';');
    w.writeDecimal(mods + 1);
  }
  if (reportsType) {
    w.writeByte(':');
    w.writeDecimal(eventType(e.action));
  }
  if (reportsAssociatedText(e, flags)) writeAssociatedText(e, wroteModifiers, w);
  w.writeByte(static_cast<uint8_t>(final));
}

// Arrows, Home, End, F1, F2 and F4 keep their legacy letter form.
void writeLetterForm(const KeyEvent& e, uint8_t flags, char final, fmt::BufferWriter& w) {
  uint32_t mods = kittyModifiers(e.mods);
  w.write("\x1b[");
  // With event reporting even a plain press is spelt out: Up sends ESC [ 1;1:1 A. Without it Up is
  // ESC [ A and shift+Up ESC [ 1;2 A.
  if (flags & TVT_KITTY_KEY_REPORT_EVENTS) {
    w.write("1;");
    w.writeDecimal(mods + 1);
    w.writeByte(':');
    w.writeDecimal(eventType(e.action));
  } else if (mods != 0) {
    w.write("1;");
    w.writeDecimal(mods + 1);
  }
  w.writeByte(static_cast<uint8_t>(final));
}

// Keys that stay as they were in the legacy encoding without flag 8.
bool writePlain(const KeyEvent& e, fmt::BufferWriter& w) {
  switch (e.key) {
    case TVT_KEY_BACKSPACE:
      w.writeByte(0x7F);
      return true;
    case TVT_KEY_TAB:
      w.writeByte('\t');
      return true;
    case TVT_KEY_ENTER:
      w.writeByte('\r');
      return true;
    default:
      break;
  }
  if (e.action != TVT_KEY_ACTION_RELEASE && !e.text.empty() && isPrintableText(e.text)) {
    w.write(e.text);
    return true;
  }
  return false;
}

}  // namespace

void encodeKitty(const KeyEncoderOptions& o, const KeyEvent& e, fmt::BufferWriter& w) {
  const uint8_t flags = o.kittyFlags;
  const bool reportAll = flags & TVT_KITTY_KEY_REPORT_ALL;
  if (e.action == TVT_KEY_ACTION_RELEASE) {
    if (!(flags & TVT_KITTY_KEY_REPORT_EVENTS)) return;
    if (isEnterTabOrBackspace(e.key) && !reportAll) return;
  }
  const KittyKey* functional = kittyKeyFor(e.key);
  // Modifier and lock keys bypass the composing test, so with reportAll they are reported during
  // composition too.
  if (functional && functional->modifierOrLock) {
    if (!reportAll) return;
  } else if (e.composing) {
    return;
  }
  const uint32_t code = functional ? functional->code : e.unshifted;
  const char final = functional ? functional->final : 'u';
  // Neither a table entry nor an unshifted character gives a number to report, so the text goes
  // out as it is.
  if (code == 0) {
    w.write(e.text);
    return;
  }
  if (!e.text.empty() && !isSingleControlByte(e.text)) {
    if (e.key == TVT_KEY_BACKSPACE) return;
    if (e.key == TVT_KEY_ENTER) {
      w.write(e.text);
      return;
    }
  }
  // effective() leaves out modifiers the layout consumed: shift+a with shift consumed goes out as
  // "A", while ctrl+a goes on to ESC [ 97;5 u.
  if (!reportAll && e.effective() == 0 && writePlain(e, w)) return;
  if (final == 'u' || final == '~') {
    writeNumberForm(e, flags, code, final, w);
  } else {
    writeLetterForm(e, flags, final, w);
  }
}

}  // namespace tvt::input
