/*
 * Checks the encoding used when no kitty flags are set, as tables grouped by kind of key. Each row
 * joins an event from press() with options from one of the small builders and the exact bytes
 * expected. runCases() encodes every row and compares the printable forms, so a mismatch shows the
 * control bytes and the row's name. The same key often appears in several rows that differ in one
 * modifier or one mode, which pins down the precedence between them.
 */
#include <gtest/gtest.h>

#include <string>

#include "input/key_encode.h"

namespace {

using tvt::input::KeyEncoderOptions;
using tvt::input::KeyEvent;
using tvt::testing::encodeKey;
using tvt::testing::visible;

// In the sequences below the modifier parameter is 1 plus shift 1, alt 2, ctrl 4 and super 8.
constexpr uint16_t kShift = TVT_MODS_SHIFT;
constexpr uint16_t kCtrl = TVT_MODS_CTRL;
constexpr uint16_t kAlt = TVT_MODS_ALT;
constexpr uint16_t kSuper = TVT_MODS_SUPER;

// Leaves the action at its default, which the tables rely on being a press. Text and unshifted may
// both be absent; several rows depend on what the encoder falls back to then.
KeyEvent press(TvtKey key, uint16_t mods = 0, std::string_view text = {}, uint32_t unshifted = 0) {
  KeyEvent e;
  e.key = key;
  e.mods = mods;
  e.text = text;
  e.unshifted = unshifted;
  return e;
}

// This builder and those after it turn on a single mode and leave the others at their defaults, so
// a changed result can be traced to that mode.
KeyEncoderOptions cursorApp() {
  KeyEncoderOptions o;
  o.cursorKeyApplication = true;
  return o;
}
KeyEncoderOptions keypadApp() {
  KeyEncoderOptions o;
  o.keypadKeyApplication = true;
  return o;
}
// The override only matters while the application keypad is on, so it builds on keypadApp(). With
// both set, keypad 5 must send its text rather than ESC O u.
KeyEncoderOptions keypadAppWithNumlockOverride() {
  KeyEncoderOptions o = keypadApp();
  o.ignoreKeypadWithNumlock = true;
  return o;
}
KeyEncoderOptions altEsc() {
  KeyEncoderOptions o;
  o.altEscPrefix = true;
  return o;
}
KeyEncoderOptions modifyOtherKeys() {
  KeyEncoderOptions o;
  o.modifyOtherKeysState2 = true;
  return o;
}
KeyEncoderOptions backarrow() {
  KeyEncoderOptions o;
  o.backarrowKeyMode = true;
  return o;
}

struct Case {
  const char* name;
  KeyEvent event;
  KeyEncoderOptions options;
  // A std::string and not a pointer, because ctrl+space expects one NUL byte, which a C string
  // would turn into an empty result.
  std::string expected;
};

void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // EXPECT rather than ASSERT, so one failing row does not hide the rows after it.
    EXPECT_EQ(visible(encodeKey(c.options, c.event)), visible(c.expected)) << c.name;
  }
}

// Cursor application mode changes only unmodified keys: up becomes ESC O A, but ctrl+up stays CSI
// 1 ; 5 A. All four modifiers give 1 + 1 + 2 + 4 + 8 = 16. The tilde keys put their number where
// the cursor keys have 1, so alt+delete is CSI 3 ; 3 ~. The keypad's navigation keys send the same
// sequences as their main-block counterparts.
TEST(LegacyEncoder, CursorAndEditingKeys) {
  runCases({
      {"up", press(TVT_KEY_ARROW_UP), {}, "\x1b[A"},
      {"up, cursor application", press(TVT_KEY_ARROW_UP), cursorApp(), "\x1bOA"},
      {"ctrl+up", press(TVT_KEY_ARROW_UP, kCtrl), {}, "\x1b[1;5A"},
      {"ctrl+up, cursor application", press(TVT_KEY_ARROW_UP, kCtrl), cursorApp(), "\x1b[1;5A"},
      {"all four+up", press(TVT_KEY_ARROW_UP, kShift | kCtrl | kAlt | kSuper), {}, "\x1b[1;16A"},
      {"shift+left", press(TVT_KEY_ARROW_LEFT, kShift), {}, "\x1b[1;2D"},
      {"alt+right", press(TVT_KEY_ARROW_RIGHT, kAlt), {}, "\x1b[1;3C"},
      {"super+down", press(TVT_KEY_ARROW_DOWN, kSuper), {}, "\x1b[1;9B"},
      {"home", press(TVT_KEY_HOME), {}, "\x1b[H"},
      {"end, cursor application", press(TVT_KEY_END), cursorApp(), "\x1bOF"},
      {"shift+home", press(TVT_KEY_HOME, kShift), {}, "\x1b[1;2H"},
      {"keypad begin", press(TVT_KEY_NUMPAD_BEGIN), {}, "\x1b[E"},
      {"keypad up, cursor application", press(TVT_KEY_NUMPAD_UP), cursorApp(), "\x1bOA"},
      {"keypad home with ctrl", press(TVT_KEY_NUMPAD_HOME, kCtrl), {}, "\x1b[1;5H"},
      {"insert", press(TVT_KEY_INSERT), {}, "\x1b[2~"},
      {"delete", press(TVT_KEY_DELETE), {}, "\x1b[3~"},
      {"alt+delete", press(TVT_KEY_DELETE, kAlt), {}, "\x1b[3;3~"},
      {"super+page down", press(TVT_KEY_PAGE_DOWN, kSuper), {}, "\x1b[6;9~"},
      {"page up", press(TVT_KEY_PAGE_UP), {}, "\x1b[5~"},
      {"keypad delete", press(TVT_KEY_NUMPAD_DELETE), {}, "\x1b[3~"},
      {"keypad page down with shift", press(TVT_KEY_NUMPAD_PAGE_DOWN, kShift), {}, "\x1b[6;2~"},
  });
}

// F1 to F4 send ESC O and a letter when unmodified, whatever the cursor mode, and move to CSI 1 ;
// m with the same letter under a modifier. F3 departs from this and takes 13 and a tilde. From F5
// on the tilde form is used with or without modifiers. F13 yields no bytes at all, not its kitty
// code.
TEST(LegacyEncoder, FunctionKeys) {
  runCases({
      {"F1", press(TVT_KEY_F1), {}, "\x1bOP"},
      {"F2", press(TVT_KEY_F2), cursorApp(), "\x1bOQ"},
      {"F3", press(TVT_KEY_F3), {}, "\x1bOR"},
      {"F4", press(TVT_KEY_F4), {}, "\x1bOS"},
      {"shift+F1", press(TVT_KEY_F1, kShift), {}, "\x1b[1;2P"},
      {"ctrl+F3 uses its tilde form", press(TVT_KEY_F3, kCtrl), {}, "\x1b[13;5~"},
      {"alt+F4", press(TVT_KEY_F4, kAlt), {}, "\x1b[1;3S"},
      {"F5", press(TVT_KEY_F5), {}, "\x1b[15~"},
      {"F6", press(TVT_KEY_F6), {}, "\x1b[17~"},
      {"F11", press(TVT_KEY_F11), {}, "\x1b[23~"},
      {"F12", press(TVT_KEY_F12), {}, "\x1b[24~"},
      {"ctrl+shift+F5", press(TVT_KEY_F5, kCtrl | kShift), {}, "\x1b[15;6~"},
      {"F13 has no legacy sequence", press(TVT_KEY_F13), {}, ""},
  });
}

// In application mode the final byte is the key's character plus 0x40: 5 is 0x35 and gives 0x75,
// the letter u, and Enter is 0x0D and gives 0x4D, the letter M. A modifier goes between the O and
// the final, so shift+5 is ESC O 2 u. In normal mode the keys send their text, and ctrl+enter on
// the keypad is a plain carriage return, unlike ctrl with the main Enter.
TEST(LegacyEncoder, Keypad) {
  runCases({
      {"5, application", press(TVT_KEY_NUMPAD_5, 0, "5"), keypadApp(), "\x1bOu"},
      {"0, application", press(TVT_KEY_NUMPAD_0, 0, "0"), keypadApp(), "\x1bOp"},
      {"+, application", press(TVT_KEY_NUMPAD_ADD, 0, "+"), keypadApp(), "\x1bOk"},
      {"-, application", press(TVT_KEY_NUMPAD_SUBTRACT, 0, "-"), keypadApp(), "\x1bOm"},
      {"*, application", press(TVT_KEY_NUMPAD_MULTIPLY, 0, "*"), keypadApp(), "\x1bOj"},
      {"/, application", press(TVT_KEY_NUMPAD_DIVIDE, 0, "/"), keypadApp(), "\x1bOo"},
      {"., application", press(TVT_KEY_NUMPAD_DECIMAL, 0, "."), keypadApp(), "\x1bOn"},
      {"shift+5, application", press(TVT_KEY_NUMPAD_5, kShift, "5"), keypadApp(), "\x1bO2u"},
      {"5, normal keypad", press(TVT_KEY_NUMPAD_5, 0, "5"), {}, "5"},
      {"5, NumLock overrides application", press(TVT_KEY_NUMPAD_5, 0, "5"),
       keypadAppWithNumlockOverride(), "5"},
      {"enter, application", press(TVT_KEY_NUMPAD_ENTER, 0, "\r"), keypadApp(), "\x1bOM"},
      {"enter, normal keypad", press(TVT_KEY_NUMPAD_ENTER, 0, "\r"), {}, "\r"},
      {"ctrl+enter, normal keypad", press(TVT_KEY_NUMPAD_ENTER, kCtrl, "\r"), {}, "\r"},
  });
}

// Modified keys use CSI 27 ; m ; code ~ with code 13 for enter, 9 for tab and 27 for escape. Alt
// alone instead puts ESC before the plain byte, even though the ESC prefix option is off.
// modifyOtherKeys moves alt+enter, alt+tab and shift+tab to the long form but leaves alt+escape as
// two ESC bytes. Text that is not the key's own control character, as when Enter commits a
// composition, replaces the key's sequence.
TEST(LegacyEncoder, EnterTabEscape) {
  runCases({
      {"enter", press(TVT_KEY_ENTER, 0, "\r"), {}, "\r"},
      {"enter without text", press(TVT_KEY_ENTER), {}, "\r"},
      {"alt+enter", press(TVT_KEY_ENTER, kAlt, "\r"), {}, "\x1b\r"},
      {"alt+enter, modifyOtherKeys", press(TVT_KEY_ENTER, kAlt, "\r"), modifyOtherKeys(),
       "\x1b[27;3;13~"},
      {"shift+enter", press(TVT_KEY_ENTER, kShift, "\r"), {}, "\x1b[27;2;13~"},
      {"ctrl+enter", press(TVT_KEY_ENTER, kCtrl), {}, "\x1b[27;5;13~"},
      {"enter with composed text sends the text", press(TVT_KEY_ENTER, 0, "\xc3\xa9"), {},
       "\xc3\xa9"},
      {"tab", press(TVT_KEY_TAB, 0, "\t"), {}, "\t"},
      {"shift+tab", press(TVT_KEY_TAB, kShift), {}, "\x1b[Z"},
      {"shift+tab, modifyOtherKeys", press(TVT_KEY_TAB, kShift), modifyOtherKeys(),
       "\x1b[27;2;9~"},
      {"alt+tab", press(TVT_KEY_TAB, kAlt), {}, "\x1b\t"},
      {"alt+tab, modifyOtherKeys", press(TVT_KEY_TAB, kAlt), modifyOtherKeys(), "\x1b[27;3;9~"},
      {"ctrl+tab", press(TVT_KEY_TAB, kCtrl), {}, "\x1b[27;5;9~"},
      {"escape", press(TVT_KEY_ESCAPE, 0, "\x1b"), {}, "\x1b"},
      {"alt+escape", press(TVT_KEY_ESCAPE, kAlt), {}, "\x1b\x1b"},
      {"alt+escape, modifyOtherKeys", press(TVT_KEY_ESCAPE, kAlt), modifyOtherKeys(),
       "\x1b\x1b"},
      {"ctrl+escape", press(TVT_KEY_ESCAPE, kCtrl), {}, "\x1b[27;5;27~"},
      {"shift+escape", press(TVT_KEY_ESCAPE, kShift), {}, "\x1b[27;2;27~"},
  });
}

// Ctrl switches between DEL and BS, and backarrow mode swaps which of them is the plain one, so
// both together give DEL again. Alt adds ESC in front, while shift and super alone change nothing.
// Shift+ctrl+alt is an exception that sends the plain byte without ESC, yet adding super brings
// back ESC and BS. modifyOtherKeys encodes shift as CSI 27 ; 2 ; 127 ~ but leaves ctrl alone.
// Printable text on this key suppresses the output.
TEST(LegacyEncoder, Backspace) {
  runCases({
      {"backspace", press(TVT_KEY_BACKSPACE, 0, "\x7f"), {}, "\x7f"},
      {"backspace without text", press(TVT_KEY_BACKSPACE), {}, "\x7f"},
      {"backspace, backarrow", press(TVT_KEY_BACKSPACE), backarrow(), "\x08"},
      {"shift+backspace", press(TVT_KEY_BACKSPACE, kShift), {}, "\x7f"},
      {"alt+backspace", press(TVT_KEY_BACKSPACE, kAlt), {}, "\x1b\x7f"},
      {"shift+alt+backspace", press(TVT_KEY_BACKSPACE, kShift | kAlt), {}, "\x1b\x7f"},
      {"ctrl+backspace", press(TVT_KEY_BACKSPACE, kCtrl), {}, "\x08"},
      {"ctrl+backspace, backarrow", press(TVT_KEY_BACKSPACE, kCtrl), backarrow(), "\x7f"},
      {"ctrl+shift+backspace", press(TVT_KEY_BACKSPACE, kCtrl | kShift), {}, "\x08"},
      {"ctrl+alt+backspace", press(TVT_KEY_BACKSPACE, kCtrl | kAlt), {}, "\x1b\x08"},
      {"super+backspace", press(TVT_KEY_BACKSPACE, kSuper), {}, "\x7f"},
      {"super+alt+backspace", press(TVT_KEY_BACKSPACE, kSuper | kAlt), {}, "\x1b\x7f"},
      {"super+ctrl+shift+backspace", press(TVT_KEY_BACKSPACE, kSuper | kCtrl | kShift), {},
       "\x08"},
      {"all four+backspace", press(TVT_KEY_BACKSPACE, kSuper | kCtrl | kShift | kAlt), {},
       "\x1b\x08"},
      {"shift+ctrl+alt falls to plain DEL", press(TVT_KEY_BACKSPACE, kShift | kCtrl | kAlt), {},
       "\x7f"},
      {"shift+ctrl+alt, backarrow", press(TVT_KEY_BACKSPACE, kShift | kCtrl | kAlt), backarrow(),
       "\x08"},
      {"shift+backspace, modifyOtherKeys", press(TVT_KEY_BACKSPACE, kShift), modifyOtherKeys(),
       "\x1b[27;2;127~"},
      {"shift+ctrl+alt, modifyOtherKeys", press(TVT_KEY_BACKSPACE, kShift | kCtrl | kAlt),
       modifyOtherKeys(), "\x1b[27;8;127~"},
      {"ctrl+backspace, modifyOtherKeys", press(TVT_KEY_BACKSPACE, kCtrl), modifyOtherKeys(),
       "\x08"},
      {"backspace with printable text sends nothing", press(TVT_KEY_BACKSPACE, 0, "ab"), {}, ""},
  });
}

// A letter's control byte is its low five bits: c is 0x63 and gives 0x03. For i, m and [ that
// would be the byte of Tab, Enter or Escape, so they go out as CSI code ; m u to stay distinct.
// Shift is dropped when it only served to reach a symbol: ctrl+shift+2 sends 64 for @ with
// parameter 5. On a letter it counts, so ctrl+shift+c has parameter 6. Super is not encoded:
// ctrl+super+c also has 5, not 13.
TEST(LegacyEncoder, CtrlCombinations) {
  runCases({
      {"ctrl+c", press(TVT_KEY_C, kCtrl, "c", 'c'), {}, "\x03"},
      {"ctrl+a", press(TVT_KEY_A, kCtrl, "a", 'a'), {}, "\x01"},
      {"ctrl+z", press(TVT_KEY_Z, kCtrl, "z", 'z'), {}, "\x1a"},
      {"ctrl+i has no control byte", press(TVT_KEY_I, kCtrl, "i", 'i'), {}, "\x1b[105;5u"},
      {"ctrl+m has no control byte", press(TVT_KEY_M, kCtrl, "m", 'm'), {}, "\x1b[109;5u"},
      {"ctrl+alt+c", press(TVT_KEY_C, kCtrl | kAlt, "c", 'c'), {}, "\x1b\x03"},
      {"ctrl+space", press(TVT_KEY_SPACE, kCtrl, " ", ' '), {}, std::string(1, '\0')},
      {"ctrl+2", press(TVT_KEY_DIGIT_2, kCtrl, "2", '2'), {}, std::string(1, '\0')},
      {"ctrl+3", press(TVT_KEY_DIGIT_3, kCtrl, "3", '3'), {}, "\x1b"},
      {"ctrl+4", press(TVT_KEY_DIGIT_4, kCtrl, "4", '4'), {}, "\x1c"},
      {"ctrl+]", press(TVT_KEY_BRACKET_RIGHT, kCtrl, "]", ']'), {}, "\x1d"},
      {"ctrl+6", press(TVT_KEY_DIGIT_6, kCtrl, "6", '6'), {}, "\x1e"},
      {"ctrl+/", press(TVT_KEY_SLASH, kCtrl, "/", '/'), {}, "\x1f"},
      {"ctrl+8", press(TVT_KEY_DIGIT_8, kCtrl, "8", '8'), {}, "\x7f"},
      {"ctrl+1 is itself", press(TVT_KEY_DIGIT_1, kCtrl, "1", '1'), {}, "1"},
      {"ctrl+[ has no control byte", press(TVT_KEY_BRACKET_LEFT, kCtrl, "[", '['), {},
       "\x1b[91;5u"},
      {"ctrl+shift+6 gives ^", press(TVT_KEY_DIGIT_6, kCtrl | kShift, "^", '6'), {}, "\x1e"},
      {"ctrl+shift+- gives _", press(TVT_KEY_MINUS, kCtrl | kShift, "_", '-'), {}, "\x1f"},
      {"ctrl+shift+c is its own key", press(TVT_KEY_C, kCtrl | kShift, "C", 'c'), {},
       "\x1b[99;6u"},
      {"ctrl+shift+2 drops shift for @", press(TVT_KEY_DIGIT_2, kCtrl | kShift, "@", '2'), {},
       "\x1b[64;5u"},
      {"ctrl+c with caps lock", press(TVT_KEY_C, kCtrl | TVT_MODS_CAPS_LOCK, "C", 'c'), {},
       "\x03"},
      {"ctrl+c without text uses the US layout", press(TVT_KEY_C, kCtrl), {}, "\x03"},
      {"ctrl+shift+c without text", press(TVT_KEY_C, kCtrl | kShift), {}, ""},
      {"ctrl+super+c", press(TVT_KEY_C, kCtrl | kSuper, "c", 'c'), {}, "\x1b[99;5u"},
      {"ctrl+alt+shift+c", press(TVT_KEY_C, kCtrl | kAlt | kShift, "C", 'c'), {}, "\x1b[99;8u"},
  });
}

// With the ESC prefix on, alt sends ESC and the text if that is one byte, otherwise ESC and the
// unshifted key; with neither available nothing is sent. 0xF6 must go out as its two UTF-8 bytes,
// not as a raw byte. With the prefix off, alt+x is just x. One expected string is split in two
// literals because an a directly after \x1b would be read as another hex digit.
TEST(LegacyEncoder, AltAndText) {
  runCases({
      {"alt+x, ESC prefix", press(TVT_KEY_X, kAlt, "x", 'x'), altEsc(), "\x1bx"},
      {"alt+x, no ESC prefix", press(TVT_KEY_X, kAlt, "x", 'x'), {}, "x"},
      {"alt consumed by the layout", [] {
         // Built in a lambda called on the spot, because press() has no parameter for consumed
         // modifiers.
         KeyEvent e = press(TVT_KEY_X, kAlt, "\xe2\x89\x88", 'x');
         // Alt was used up in producing the character, so no ESC may precede it although the
         // prefix is enabled.
         e.consumedMods = kAlt;
         return e;
       }(), altEsc(), "\xe2\x89\x88"},
      {"alt with longer text uses the unshifted key", press(TVT_KEY_A, kAlt, "\xd1\x84", 'a'),
       altEsc(), "\x1b" "a"},
      {"alt with a Latin-1 unshifted key sends it as UTF-8",
       press(TVT_KEY_SEMICOLON, kAlt, "\xc3\xb6\xc3\xb6", 0xF6), altEsc(), "\x1b\xc3\xb6"},
      {"alt without text", press(TVT_KEY_X, kAlt, {}, 'x'), altEsc(), "\x1bx"},
      {"alt without text nor unshifted key", press(TVT_KEY_X, kAlt), altEsc(), ""},
      {"plain letter", press(TVT_KEY_A, 0, "a", 'a'), {}, "a"},
      {"shifted letter", press(TVT_KEY_A, kShift, "A", 'a'), {}, "A"},
      {"text of several code points", press(TVT_KEY_UNIDENTIFIED, 0, "\xe6\x97\xa5\xe6\x9c\xac"),
       {}, "\xe6\x97\xa5\xe6\x9c\xac"},
      {"no text, no table entry", press(TVT_KEY_A), {}, ""},
  });
}

// The last number is the code point of the text, so shift+a reports 65 and not 97. Shift+1 stays
// as ! because the symbol already shows the shift, while shift+space looks the same as space and
// needs the sequence. A ctrl combination that has a control byte keeps it; ctrl+i has none and
// gives 105. With ctrl+alt and é, a key that has a US character uses that one: e is 0x65, so ESC
// 0x05 is sent. A key without one reports 233 with parameter 1 + 2 + 4 = 7.
TEST(LegacyEncoder, ModifyOtherKeys) {
  runCases({
      {"shift+a", press(TVT_KEY_A, kShift, "A", 'a'), modifyOtherKeys(), "\x1b[27;2;65~"},
      {"a", press(TVT_KEY_A, 0, "a", 'a'), modifyOtherKeys(), "a"},
      {"alt+1", press(TVT_KEY_DIGIT_1, kAlt, "1", '1'), modifyOtherKeys(), "\x1b[27;3;49~"},
      {"shift+1 stays text", press(TVT_KEY_DIGIT_1, kShift, "!", '1'), modifyOtherKeys(), "!"},
      {"shift+space", press(TVT_KEY_SPACE, kShift, " ", ' '), modifyOtherKeys(), "\x1b[27;2;32~"},
      {"super+a", press(TVT_KEY_A, kSuper, "a", 'a'), modifyOtherKeys(), "\x1b[27;9;97~"},
      {"ctrl+c keeps its control byte", press(TVT_KEY_C, kCtrl, "c", 'c'), modifyOtherKeys(),
       "\x03"},
      {"ctrl+i", press(TVT_KEY_I, kCtrl, "i", 'i'), modifyOtherKeys(), "\x1b[27;5;105~"},
      {"ctrl+alt+é on a key without a US character",
       press(TVT_KEY_INTL_BACKSLASH, kCtrl | kAlt, "\xc3\xa9", 0xE9), modifyOtherKeys(),
       "\x1b[27;7;233~"},
      {"ctrl+alt with longer text takes the US character",
       press(TVT_KEY_E, kCtrl | kAlt, "\xc3\xa9", 'e'), modifyOtherKeys(), "\x1b\x05"},
      {"shift+é stays text", press(TVT_KEY_E, kShift, "\xc3\x89", 'e'), modifyOtherKeys(),
       "\xc3\x89"},
  });
}

// Each event would produce bytes as a plain press, so an empty result can only come from the one
// field changed here.
TEST(LegacyEncoder, ReleaseAndCompositionSendNothing) {
  KeyEvent release = press(TVT_KEY_ARROW_UP);
  release.action = TVT_KEY_ACTION_RELEASE;
  KeyEvent composing = press(TVT_KEY_A, 0, "a", 'a');
  composing.composing = true;
  KeyEvent repeat = press(TVT_KEY_ARROW_UP);
  // Legacy sequences cannot mark a repeat, so a held key must look like repeated presses.
  repeat.action = TVT_KEY_ACTION_REPEAT;
  runCases({
      {"release", release, {}, ""},
      {"composing", composing, {}, ""},
      {"repeat sends like a press", repeat, {}, "\x1b[A"},
  });
}

}  // namespace
