/*
 * Turns a key event sent by the page into the bytes a terminal program reads. The event's code
 * name is looked up in a constant table, its flags are packed into a modifier mask, and its text
 * is compared with the key's unshifted character to decide whether Shift was used up in producing
 * it. The resulting fields go to the engine's encoder, which first takes its options from the
 * terminal, so the result depends on engine state as well as on the event. The only state kept
 * here is the lookup map, built on first use.
 */
#include "tab/key_input.h"

#include <iterator>
#include <string_view>
#include <unordered_map>

#include "tvt/key.h"

namespace tab {

namespace {

struct KeyCode {
  std::string_view code;
  TvtKey key;
};

// The UI Events code names the page sends, each with the engine's key. The
// keypad's navigation keys (TVT_KEY_NUMPAD_SEPARATOR to
// TVT_KEY_NUMPAD_PAGE_DOWN) have no code name the page sends.
constexpr KeyCode KEY_CODES[] = {
    {"Backquote", TVT_KEY_BACKQUOTE}, {"Backslash", TVT_KEY_BACKSLASH}, {"BracketLeft", TVT_KEY_BRACKET_LEFT},
    {"BracketRight", TVT_KEY_BRACKET_RIGHT}, {"Comma", TVT_KEY_COMMA}, {"Digit0", TVT_KEY_DIGIT_0},
    {"Digit1", TVT_KEY_DIGIT_1}, {"Digit2", TVT_KEY_DIGIT_2}, {"Digit3", TVT_KEY_DIGIT_3},
    {"Digit4", TVT_KEY_DIGIT_4}, {"Digit5", TVT_KEY_DIGIT_5}, {"Digit6", TVT_KEY_DIGIT_6},
    {"Digit7", TVT_KEY_DIGIT_7}, {"Digit8", TVT_KEY_DIGIT_8}, {"Digit9", TVT_KEY_DIGIT_9},
    {"Equal", TVT_KEY_EQUAL}, {"IntlBackslash", TVT_KEY_INTL_BACKSLASH}, {"IntlRo", TVT_KEY_INTL_RO},
    {"IntlYen", TVT_KEY_INTL_YEN}, {"KeyA", TVT_KEY_A}, {"KeyB", TVT_KEY_B}, {"KeyC", TVT_KEY_C},
    {"KeyD", TVT_KEY_D}, {"KeyE", TVT_KEY_E}, {"KeyF", TVT_KEY_F}, {"KeyG", TVT_KEY_G}, {"KeyH", TVT_KEY_H},
    {"KeyI", TVT_KEY_I}, {"KeyJ", TVT_KEY_J}, {"KeyK", TVT_KEY_K}, {"KeyL", TVT_KEY_L}, {"KeyM", TVT_KEY_M},
    {"KeyN", TVT_KEY_N}, {"KeyO", TVT_KEY_O}, {"KeyP", TVT_KEY_P}, {"KeyQ", TVT_KEY_Q}, {"KeyR", TVT_KEY_R},
    {"KeyS", TVT_KEY_S}, {"KeyT", TVT_KEY_T}, {"KeyU", TVT_KEY_U}, {"KeyV", TVT_KEY_V}, {"KeyW", TVT_KEY_W},
    {"KeyX", TVT_KEY_X}, {"KeyY", TVT_KEY_Y}, {"KeyZ", TVT_KEY_Z}, {"Minus", TVT_KEY_MINUS},
    {"Period", TVT_KEY_PERIOD}, {"Quote", TVT_KEY_QUOTE}, {"Semicolon", TVT_KEY_SEMICOLON},
    {"Slash", TVT_KEY_SLASH}, {"AltLeft", TVT_KEY_ALT_LEFT}, {"AltRight", TVT_KEY_ALT_RIGHT},
    {"Backspace", TVT_KEY_BACKSPACE}, {"CapsLock", TVT_KEY_CAPS_LOCK}, {"ContextMenu", TVT_KEY_CONTEXT_MENU},
    {"ControlLeft", TVT_KEY_CONTROL_LEFT}, {"ControlRight", TVT_KEY_CONTROL_RIGHT}, {"Enter", TVT_KEY_ENTER},
    {"MetaLeft", TVT_KEY_META_LEFT}, {"MetaRight", TVT_KEY_META_RIGHT}, {"ShiftLeft", TVT_KEY_SHIFT_LEFT},
    {"ShiftRight", TVT_KEY_SHIFT_RIGHT}, {"Space", TVT_KEY_SPACE}, {"Tab", TVT_KEY_TAB},
    {"Convert", TVT_KEY_CONVERT}, {"KanaMode", TVT_KEY_KANA_MODE}, {"NonConvert", TVT_KEY_NON_CONVERT},
    {"Delete", TVT_KEY_DELETE}, {"End", TVT_KEY_END}, {"Help", TVT_KEY_HELP}, {"Home", TVT_KEY_HOME},
    {"Insert", TVT_KEY_INSERT}, {"PageDown", TVT_KEY_PAGE_DOWN}, {"PageUp", TVT_KEY_PAGE_UP},
    {"ArrowDown", TVT_KEY_ARROW_DOWN}, {"ArrowLeft", TVT_KEY_ARROW_LEFT}, {"ArrowRight", TVT_KEY_ARROW_RIGHT},
    {"ArrowUp", TVT_KEY_ARROW_UP}, {"NumLock", TVT_KEY_NUM_LOCK}, {"Numpad0", TVT_KEY_NUMPAD_0},
    {"Numpad1", TVT_KEY_NUMPAD_1}, {"Numpad2", TVT_KEY_NUMPAD_2}, {"Numpad3", TVT_KEY_NUMPAD_3},
    {"Numpad4", TVT_KEY_NUMPAD_4}, {"Numpad5", TVT_KEY_NUMPAD_5}, {"Numpad6", TVT_KEY_NUMPAD_6},
    {"Numpad7", TVT_KEY_NUMPAD_7}, {"Numpad8", TVT_KEY_NUMPAD_8}, {"Numpad9", TVT_KEY_NUMPAD_9},
    {"NumpadAdd", TVT_KEY_NUMPAD_ADD}, {"NumpadBackspace", TVT_KEY_NUMPAD_BACKSPACE},
    {"NumpadClear", TVT_KEY_NUMPAD_CLEAR}, {"NumpadClearEntry", TVT_KEY_NUMPAD_CLEAR_ENTRY},
    {"NumpadComma", TVT_KEY_NUMPAD_COMMA}, {"NumpadDecimal", TVT_KEY_NUMPAD_DECIMAL},
    {"NumpadDivide", TVT_KEY_NUMPAD_DIVIDE}, {"NumpadEnter", TVT_KEY_NUMPAD_ENTER},
    {"NumpadEqual", TVT_KEY_NUMPAD_EQUAL}, {"NumpadMemoryAdd", TVT_KEY_NUMPAD_MEMORY_ADD},
    {"NumpadMemoryClear", TVT_KEY_NUMPAD_MEMORY_CLEAR}, {"NumpadMemoryRecall", TVT_KEY_NUMPAD_MEMORY_RECALL},
    {"NumpadMemoryStore", TVT_KEY_NUMPAD_MEMORY_STORE}, {"NumpadMemorySubtract", TVT_KEY_NUMPAD_MEMORY_SUBTRACT},
    {"NumpadMultiply", TVT_KEY_NUMPAD_MULTIPLY}, {"NumpadParenLeft", TVT_KEY_NUMPAD_PAREN_LEFT},
    {"NumpadParenRight", TVT_KEY_NUMPAD_PAREN_RIGHT}, {"NumpadSubtract", TVT_KEY_NUMPAD_SUBTRACT},
    {"Escape", TVT_KEY_ESCAPE}, {"F1", TVT_KEY_F1}, {"F2", TVT_KEY_F2}, {"F3", TVT_KEY_F3}, {"F4", TVT_KEY_F4},
    {"F5", TVT_KEY_F5}, {"F6", TVT_KEY_F6}, {"F7", TVT_KEY_F7}, {"F8", TVT_KEY_F8}, {"F9", TVT_KEY_F9},
    {"F10", TVT_KEY_F10}, {"F11", TVT_KEY_F11}, {"F12", TVT_KEY_F12}, {"F13", TVT_KEY_F13}, {"F14", TVT_KEY_F14},
    {"F15", TVT_KEY_F15}, {"F16", TVT_KEY_F16}, {"F17", TVT_KEY_F17}, {"F18", TVT_KEY_F18}, {"F19", TVT_KEY_F19},
    {"F20", TVT_KEY_F20}, {"F21", TVT_KEY_F21}, {"F22", TVT_KEY_F22}, {"F23", TVT_KEY_F23}, {"F24", TVT_KEY_F24},
    {"F25", TVT_KEY_F25}, {"Fn", TVT_KEY_FN}, {"FnLock", TVT_KEY_FN_LOCK}, {"PrintScreen", TVT_KEY_PRINT_SCREEN},
    {"ScrollLock", TVT_KEY_SCROLL_LOCK}, {"Pause", TVT_KEY_PAUSE}, {"BrowserBack", TVT_KEY_BROWSER_BACK},
    {"BrowserFavorites", TVT_KEY_BROWSER_FAVORITES}, {"BrowserForward", TVT_KEY_BROWSER_FORWARD},
    {"BrowserHome", TVT_KEY_BROWSER_HOME}, {"BrowserRefresh", TVT_KEY_BROWSER_REFRESH},
    {"BrowserSearch", TVT_KEY_BROWSER_SEARCH}, {"BrowserStop", TVT_KEY_BROWSER_STOP}, {"Eject", TVT_KEY_EJECT},
    {"LaunchApp1", TVT_KEY_LAUNCH_APP_1}, {"LaunchApp2", TVT_KEY_LAUNCH_APP_2},
    {"LaunchMail", TVT_KEY_LAUNCH_MAIL}, {"MediaPlayPause", TVT_KEY_MEDIA_PLAY_PAUSE},
    {"MediaSelect", TVT_KEY_MEDIA_SELECT}, {"MediaStop", TVT_KEY_MEDIA_STOP},
    {"MediaTrackNext", TVT_KEY_MEDIA_TRACK_NEXT}, {"MediaTrackPrevious", TVT_KEY_MEDIA_TRACK_PREVIOUS},
    {"Power", TVT_KEY_POWER}, {"Sleep", TVT_KEY_SLEEP}, {"AudioVolumeDown", TVT_KEY_AUDIO_VOLUME_DOWN},
    {"AudioVolumeMute", TVT_KEY_AUDIO_VOLUME_MUTE}, {"AudioVolumeUp", TVT_KEY_AUDIO_VOLUME_UP},
    {"WakeUp", TVT_KEY_WAKE_UP}, {"Copy", TVT_KEY_COPY}, {"Cut", TVT_KEY_CUT}, {"Paste", TVT_KEY_PASTE},
};

// Compares each entry with the ones after it, so every pair is checked once. It is evaluated at
// compile time, so the quadratic cost is not paid when the program runs.
constexpr bool names_each_key_once() {
  for (std::size_t i = 0; i < std::size(KEY_CODES); ++i) {
    for (std::size_t j = i + 1; j < std::size(KEY_CODES); ++j) {
      if (KEY_CODES[i].key == KEY_CODES[j].key || KEY_CODES[i].code == KEY_CODES[j].code) return false;
    }
  }
  return true;
}
// Without this a repeated code name would go unnoticed, since emplace keeps the first entry and
// drops the later one.
static_assert(names_each_key_once());

// The map's keys are views of the string literals in KEY_CODES, which live as long as the program,
// so no text is copied.
std::unordered_map<std::string_view, TvtKey> build_key_table() {
  std::unordered_map<std::string_view, TvtKey> table;
  for (const KeyCode& entry : KEY_CODES) table.emplace(entry.code, entry.key);
  return table;
}

// The range 0xD800 to 0xDFFF is reserved for UTF-16 surrogate pairs, so a value in it is not a
// character by itself.
bool is_scalar_value(std::uint32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

// The first code point of UTF-8 text, or none when it does not decode.
std::optional<std::uint32_t> first_codepoint(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(text[0]);
  // The high bits of the first byte give the length: 110 means 2 bytes, 1110 means 3 and 11110
  // means 4. A byte that cannot start a character gives 0 and is refused on the next line, as is
  // text shorter than its first byte promises.
  int len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
  if (len == 0 || text.size() < static_cast<std::size_t>(len)) return std::nullopt;
  // The mask strips the length bits. For the bytes C3 A9, len is 2 and the mask is 0x1F, which
  // leaves 3; the loop then appends the low six bits of A9, giving (3 << 6) | 0x29 = 0xE9.
  std::uint32_t cp = len == 1 ? b0 : b0 & (0x7F >> len);
  for (int i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  return cp;
}

}  // namespace

std::int32_t key_from_code(std::string_view code) {
  // Built by the first call and only read afterwards. C++ runs this initialisation once even when
  // several threads arrive together.
  static const auto table = build_key_table();
  const auto it = table.find(code);
  return it == table.end() ? 0 : it->second;
}

KeyEventFields key_event_fields(const wire::KeyEventWire& event) {
  KeyEventFields fields;
  // Any action text other than "repeat" or "release" counts as a press, including an empty or
  // unknown one.
  fields.action = event.action == "repeat"    ? KeyAction::Repeat
                  : event.action == "release" ? KeyAction::Release
                                              : KeyAction::Press;
  fields.key = key_from_code(event.code);
  // Each modifier has its own bit, so Ctrl with Shift gives 2 | 1 = 3. The two lock states travel
  // in the same mask.
  fields.mods = static_cast<std::uint16_t>((event.shift ? 1 : 0) | (event.ctrl ? 2 : 0) | (event.alt ? 4 : 0) |
                                           (event.super_key ? 8 : 0) | (event.caps_lock ? 16 : 0) |
                                           (event.num_lock ? 32 : 0));
  // A value that is no Unicode character is replaced by 0 here, before the comparison with the
  // event's text below uses it.
  fields.unshifted_codepoint = is_scalar_value(event.unshifted_codepoint) ? event.unshifted_codepoint : 0;
  if (event.utf8) {
    // Shift counts as consumed when it changed the text. Shift with the A key sends "A", 0x41
    // against 0x61, so the result is 1; Shift with Space has 0x20 on both sides, so it stays 0 and
    // Shift is still reported as held. Text that does not decode compares as different.
    const bool same_as_unshifted = first_codepoint(*event.utf8) == fields.unshifted_codepoint;
    fields.consumed_mods = (event.shift && !same_as_unshifted) ? 1 : 0;
  }
  fields.utf8 = event.utf8;
  return fields;
}

VtResult<Bytes> encode_key(TabEngine& engine, const wire::KeyEventWire& event) {
  // The options are taken again for each key, because a program may have switched the keyboard
  // modes since the last one. Both this and the event must be set before the encode call, which
  // has no other input.
  engine.key_encoder_setopt_from_terminal();
  engine.key_event_set(key_event_fields(event));
  Bytes out;
  // This is a starting capacity, not a limit; the vector can grow past it.
  out.reserve(16);
  // On failure the engine's error is returned and whatever was written to out is dropped.
  if (const auto encoded = engine.key_encoder_encode(out); !encoded.ok()) return encoded.error();
  return out;
}

}  // namespace tab
