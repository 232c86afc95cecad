/*
 * Checks the kitty keyboard encoding by running one table of key events through the encoder under
 * each non-zero combination of the five flag bits. Each table row carries a function that builds
 * the expected bytes from the flags, so one row covers 31 outputs. The loop sets the mask in the
 * options, encodes the event, decodes the same mask into Flags for the row's function and compares
 * both results in printable form. Two further tests use fixed flags, for legacy modes that must
 * have no effect and for text that is not valid UTF-8.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "input/key_encode.h"

namespace {

using tvt::input::KeyEncoderOptions;
using tvt::input::KeyEvent;
using tvt::testing::encodeKey;
using tvt::testing::visible;

constexpr uint16_t kShift = TVT_MODS_SHIFT;
constexpr uint16_t kCtrl = TVT_MODS_CTRL;
constexpr uint16_t kAlt = TVT_MODS_ALT;

// One kitty flag combination, spelled out.
struct Flags {
  // Explicit, so a plain number never turns into Flags unnoticed. The disambiguate bit is not kept
  // because no expectation depends on it: escape must give CSI 27 u even with mask 2, where only
  // another flag is set.
  explicit Flags(uint8_t bits)
      : events(bits & TVT_KITTY_KEY_REPORT_EVENTS),
        alternates(bits & TVT_KITTY_KEY_REPORT_ALTERNATES),
        all(bits & TVT_KITTY_KEY_REPORT_ALL),
        associated(bits & TVT_KITTY_KEY_REPORT_ASSOCIATED) {}
  bool events;
  bool alternates;
  bool all;
  bool associated;
};

// The text is the UTF-8 the layout produced and unshifted is the code point of the key without
// shift, 0x444 for a Cyrillic ef. Consumed modifiers and composing keep their defaults; the two
// helpers below set them.
KeyEvent event(TvtKey key, TvtKeyAction action, uint16_t mods = 0, std::string_view text = {},
               uint32_t unshifted = 0) {
  KeyEvent e;
  e.key = key;
  e.action = action;
  e.mods = mods;
  e.text = text;
  e.unshifted = unshifted;
  return e;
}

// Takes and returns the event by value so it can wrap event() inside the table. Consumed modifiers
// are those the layout already used to make the text, as shift does in turning a into A.
KeyEvent consumed(KeyEvent e, uint16_t mods) {
  e.consumedMods = mods;
  return e;
}

KeyEvent composing(KeyEvent e) {
  e.composing = true;
  return e;
}

// Returns std::string rather than a pointer so that the rows can join it to literals with +, which
// two literals do not allow.
std::string cond(bool on, const char* text) { return on ? text : ""; }

struct Case {
  const char* name;
  KeyEvent event;
  // Takes the decoded flags instead of holding a fixed string, because the same event has several
  // correct encodings.
  std::function<std::string(Flags)> expected;
};

constexpr TvtKeyAction kPress = TVT_KEY_ACTION_PRESS;
constexpr TvtKeyAction kRepeat = TVT_KEY_ACTION_REPEAT;
constexpr TvtKeyAction kRelease = TVT_KEY_ACTION_RELEASE;

// Built on the first call and kept, so all 31 passes share it. The modifier parameter is 1 plus
// the bits shift 1, alt 2, ctrl 4, caps lock 64 and num lock 128: ctrl with caps lock gives 1 + 4
// + 64 = 69. The event type follows a colon, 2 for repeat and 3 for release. Rows with a letter
// final, such as up, spell out type 1 for a press when events are reported, while the text keys
// omit it.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"a", event(TVT_KEY_A, kPress, 0, "a", 'a'),
       [](Flags f) { return f.all ? "\x1b[97" + cond(f.associated, ";;97") + "u" : "a"; }},
      {"shift+a", consumed(event(TVT_KEY_A, kPress, kShift, "A", 'a'), kShift),
       [](Flags f) {
         // Without report-all, a key whose shift was consumed by the layout is sent as its text.
         if (!f.all) return std::string("A");
         // The key code stays the unshifted 97, and the shifted 65 is only an alternate. With all
         // three flags the result is CSI 97:65;2;65 u.
         return "\x1b[97" + cond(f.alternates, ":65") + ";2" + cond(f.associated, ";65") + "u";
       }},
      {"ctrl+a", event(TVT_KEY_A, kPress, kCtrl, "a", 'a'),
       [](Flags) { return std::string("\x1b[97;5u"); }},
      {"ctrl+shift+a", event(TVT_KEY_A, kPress, kCtrl | kShift, "A", 'a'),
       [](Flags f) { return "\x1b[97" + cond(f.alternates, ":65") + ";6u"; }},
      {"alt+a", event(TVT_KEY_A, kPress, kAlt, "a", 'a'),
       [](Flags) { return std::string("\x1b[97;3u"); }},
      {"a with num lock", event(TVT_KEY_A, kPress, TVT_MODS_NUM_LOCK, "a", 'a'),
       [](Flags f) { return f.all ? "\x1b[97;129" + cond(f.associated, ";97") + "u" : "a"; }},
      {"ctrl+a with caps lock", event(TVT_KEY_A, kPress, kCtrl | TVT_MODS_CAPS_LOCK, "A", 'a'),
       [](Flags) { return std::string("\x1b[97;69u"); }},
      {"a repeat", event(TVT_KEY_A, kRepeat, 0, "a", 'a'),
       [](Flags f) {
         if (!f.all) return std::string("a");
         // The text must remain the third parameter. With events the second is 1:2, giving
         // 97;1:2;97; without them it is left empty, giving 97;;97, hence the two separators.
         return "\x1b[97" + cond(f.events, ";1:2") + cond(f.associated, f.events ? ";97" : ";;97") +
                "u";
       }},
      {"a release", event(TVT_KEY_A, kRelease, 0, "a", 'a'),
       [](Flags f) { return f.events ? std::string("\x1b[97;1:3u") : std::string(); }},
      {"a while composing", composing(event(TVT_KEY_A, kPress, 0, "a", 'a')),
       [](Flags) { return std::string(); }},
      {"cyrillic ef on the A key", event(TVT_KEY_A, kPress, 0, "\xd1\x84", 0x444),
       [](Flags f) {
         if (!f.all) return std::string("\xd1\x84");
         // The key code is the layout's character, 0x444 = 1092. The base-layout alternate is the
         // third subfield, so the empty shifted one before it still needs its colon: 1092::97.
         return "\x1b[1092" + cond(f.alternates, "::97") + cond(f.associated, ";;1092") + "u";
       }},
      {"shift+cyrillic ef", consumed(event(TVT_KEY_A, kPress, kShift, "\xd0\xa4", 0x444), kShift),
       [](Flags f) {
         if (!f.all) return std::string("\xd0\xa4");
         // Here shift fills the middle subfield with 1060, the capital ef, which is also the
         // associated text.
         return "\x1b[1092" + cond(f.alternates, ":1060:97") + ";2" +
                cond(f.associated, ";1060") + "u";
       }},
      {"escape", event(TVT_KEY_ESCAPE, kPress, 0, "\x1b"),
       [](Flags) { return std::string("\x1b[27u"); }},
      {"escape release", event(TVT_KEY_ESCAPE, kRelease),
       [](Flags f) { return f.events ? std::string("\x1b[27;1:3u") : std::string(); }},
      {"enter", event(TVT_KEY_ENTER, kPress, 0, "\r"),
       [](Flags f) { return std::string(f.all ? "\x1b[13u" : "\r"); }},
      {"enter release", event(TVT_KEY_ENTER, kRelease),
       [](Flags f) { return f.events && f.all ? std::string("\x1b[13;1:3u") : std::string(); }},
      {"enter with composed text", event(TVT_KEY_ENTER, kPress, 0, "\xc3\xa9"),
       [](Flags) { return std::string("\xc3\xa9"); }},
      {"shift+enter", event(TVT_KEY_ENTER, kPress, kShift, "\r"),
       [](Flags) { return std::string("\x1b[13;2u"); }},
      {"tab", event(TVT_KEY_TAB, kPress, 0, "\t"),
       [](Flags f) { return std::string(f.all ? "\x1b[9u" : "\t"); }},
      {"backspace", event(TVT_KEY_BACKSPACE, kPress, 0, "\x7f"),
       [](Flags f) { return std::string(f.all ? "\x1b[127u" : "\x7f"); }},
      {"backspace with printable text", event(TVT_KEY_BACKSPACE, kPress, 0, "x"),
       [](Flags) { return std::string(); }},
      {"backspace repeat", event(TVT_KEY_BACKSPACE, kRepeat),
       [](Flags f) {
         // The event has no text, so the DEL byte has to come from the key itself.
         if (!f.all) return std::string("\x7f");
         return std::string(f.events ? "\x1b[127;1:2u" : "\x1b[127u");
       }},
      {"up", event(TVT_KEY_ARROW_UP, kPress),
       [](Flags f) { return std::string(f.events ? "\x1b[1;1:1A" : "\x1b[A"); }},
      {"up release", event(TVT_KEY_ARROW_UP, kRelease),
       [](Flags f) { return f.events ? std::string("\x1b[1;1:3A") : std::string(); }},
      {"ctrl+up", event(TVT_KEY_ARROW_UP, kPress, kCtrl),
       [](Flags f) { return std::string(f.events ? "\x1b[1;5:1A" : "\x1b[1;5A"); }},
      {"F1", event(TVT_KEY_F1, kPress),
       [](Flags f) { return std::string(f.events ? "\x1b[1;1:1P" : "\x1b[P"); }},
      {"F3", event(TVT_KEY_F3, kPress), [](Flags) { return std::string("\x1b[13~"); }},
      {"ctrl+delete repeat", event(TVT_KEY_DELETE, kRepeat, kCtrl),
       [](Flags f) { return std::string(f.events ? "\x1b[3;5:2~" : "\x1b[3;5~"); }},
      {"F13", event(TVT_KEY_F13, kPress), [](Flags) { return std::string("\x1b[57376u"); }},
      // The text equals the base-layout key, so no alternate is reported.
      {"keypad 1", event(TVT_KEY_NUMPAD_1, kPress, TVT_MODS_NUM_LOCK, "1", '1'),
       [](Flags f) {
         if (!f.all) return std::string("1");
         // 129 is 1 + 128 for num lock, and 49 is the character 1.
         return "\x1b[57400;129" + cond(f.associated, ";49") + "u";
       }},
      {"keypad 1 without text", event(TVT_KEY_NUMPAD_1, kPress),
       [](Flags f) { return "\x1b[57400" + cond(f.alternates, "::49") + "u"; }},
      {"left shift", event(TVT_KEY_SHIFT_LEFT, kPress, kShift),
       [](Flags f) { return f.all ? std::string("\x1b[57441;2u") : std::string(); }},
      {"caps lock while composing", composing(event(TVT_KEY_CAPS_LOCK, kPress)),
       [](Flags f) { return f.all ? std::string("\x1b[57358u") : std::string(); }},
      {"key without a code sends its text", event(TVT_KEY_UNIDENTIFIED, kPress, kCtrl, "\xe2\x82\xac"),
       [](Flags) { return std::string("\xe2\x82\xac"); }},
      {"key without a code nor text", event(TVT_KEY_BROWSER_BACK, kPress),
       [](Flags) { return std::string(); }},
  };
  return all;
}

TEST(KittyEncoder, EveryFlagCombination) {
  // Masks 1 to 31 cover the five flags; 0 is left out because it asks for no kitty reporting.
  for (uint8_t bits = 1; bits < 32; ++bits) {
    KeyEncoderOptions options;
    options.kittyFlags = bits;
    for (const Case& c : cases()) {
      // The cast makes the mask print as a number, since a uint8_t would be streamed as a
      // character.
      EXPECT_EQ(visible(encodeKey(options, c.event)), visible(c.expected(Flags(bits))))
          << c.name << ", flags " << int(bits);
    }
  }
}

// The legacy modes do not reach into the kitty encoding.
TEST(KittyEncoder, IgnoresLegacyModes) {
  KeyEncoderOptions options;
  options.kittyFlags = TVT_KITTY_KEY_DISAMBIGUATE;
  options.cursorKeyApplication = true;
  options.altEscPrefix = true;
  options.modifyOtherKeysState2 = true;
  options.backarrowKeyMode = true;
  // The expected strings are already in the form visible() returns, hence the doubled backslashes.
  // With these modes the legacy encoder would send ESC O A for up, 0x08 for backspace and ESC x
  // for alt+x.
  EXPECT_EQ(visible(encodeKey(options, event(TVT_KEY_ARROW_UP, kPress))), "\\x1b[A");
  EXPECT_EQ(visible(encodeKey(options, event(TVT_KEY_BACKSPACE, kPress))), "\\x7f");
  EXPECT_EQ(visible(encodeKey(options, event(TVT_KEY_X, kPress, kAlt, "x", 'x'))),
            "\\x1b[120;3u");
}

// The byte 0xff is not valid UTF-8, so it can be neither a shifted alternate nor associated text.
// The base-layout 97 is dropped with them, although the key code 1092 differs from it, and only
// the code and the shift parameter remain.
TEST(KittyEncoder, AlternatesNeedValidText) {
  KeyEncoderOptions options;
  options.kittyFlags = TVT_KITTY_KEY_REPORT_ALL | TVT_KITTY_KEY_REPORT_ALTERNATES |
                       TVT_KITTY_KEY_REPORT_ASSOCIATED;
  EXPECT_EQ(visible(encodeKey(options, event(TVT_KEY_A, kPress, kShift, "\xff", 0x444))),
            "\\x1b[1092;2u");
}

}  // namespace
