#include "tab/key_input.h"

#include <string>
#include <unordered_map>

namespace tab {

namespace {

std::unordered_map<std::string, std::int32_t> build_key_table() {
  std::unordered_map<std::string, std::int32_t> table;
  std::int32_t value = 1;
  auto add = [&](std::initializer_list<const char*> names) {
    for (const char* name : names) table.emplace(name, value++);
  };
  auto add_numbered = [&](const std::string& prefix, int first, int last) {
    for (int i = first; i <= last; ++i) table.emplace(prefix + std::to_string(i), value++);
  };
  add({"Backquote", "Backslash", "BracketLeft", "BracketRight", "Comma"});
  add_numbered("Digit", 0, 9);
  add({"Equal", "IntlBackslash", "IntlRo", "IntlYen"});
  for (char c = 'A'; c <= 'Z'; ++c) table.emplace(std::string("Key") + c, value++);
  add({"Minus", "Period", "Quote", "Semicolon", "Slash", "AltLeft", "AltRight", "Backspace", "CapsLock",
       "ContextMenu", "ControlLeft", "ControlRight", "Enter", "MetaLeft", "MetaRight", "ShiftLeft", "ShiftRight",
       "Space", "Tab", "Convert", "KanaMode", "NonConvert", "Delete", "End", "Help", "Home", "Insert", "PageDown",
       "PageUp", "ArrowDown", "ArrowLeft", "ArrowRight", "ArrowUp", "NumLock"});
  add_numbered("Numpad", 0, 9);
  add({"NumpadAdd", "NumpadBackspace", "NumpadClear", "NumpadClearEntry", "NumpadComma", "NumpadDecimal",
       "NumpadDivide", "NumpadEnter", "NumpadEqual", "NumpadMemoryAdd", "NumpadMemoryClear", "NumpadMemoryRecall",
       "NumpadMemoryStore", "NumpadMemorySubtract", "NumpadMultiply", "NumpadParenLeft", "NumpadParenRight",
       "NumpadSubtract"});
  value = 120;  // 108 to 119 are keypad names the page never sends as codes
  add({"Escape"});
  add_numbered("F", 1, 25);
  add({"Fn", "FnLock", "PrintScreen", "ScrollLock", "Pause", "BrowserBack", "BrowserFavorites", "BrowserForward",
       "BrowserHome", "BrowserRefresh", "BrowserSearch", "BrowserStop", "Eject", "LaunchApp1", "LaunchApp2",
       "LaunchMail", "MediaPlayPause", "MediaSelect", "MediaStop", "MediaTrackNext", "MediaTrackPrevious", "Power",
       "Sleep", "AudioVolumeDown", "AudioVolumeMute", "AudioVolumeUp", "WakeUp", "Copy", "Cut", "Paste"});
  return table;
}

bool is_scalar_value(std::uint32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

// The first code point of UTF-8 text, or none when it does not decode.
std::optional<std::uint32_t> first_codepoint(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(text[0]);
  int len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
  if (len == 0 || text.size() < static_cast<std::size_t>(len)) return std::nullopt;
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
  static const auto table = build_key_table();
  const auto it = table.find(std::string(code));
  return it == table.end() ? 0 : it->second;
}

KeyEventFields key_event_fields(const wire::KeyEventWire& event) {
  KeyEventFields fields;
  fields.action = event.action == "repeat"    ? KeyAction::Repeat
                  : event.action == "release" ? KeyAction::Release
                                              : KeyAction::Press;
  fields.key = key_from_code(event.code);
  fields.mods = static_cast<std::uint16_t>((event.shift ? 1 : 0) | (event.ctrl ? 2 : 0) | (event.alt ? 4 : 0) |
                                           (event.super_key ? 8 : 0) | (event.caps_lock ? 16 : 0) |
                                           (event.num_lock ? 32 : 0));
  fields.unshifted_codepoint = is_scalar_value(event.unshifted_codepoint) ? event.unshifted_codepoint : 0;
  if (event.utf8) {
    const bool same_as_unshifted = first_codepoint(*event.utf8) == fields.unshifted_codepoint;
    fields.consumed_mods = (event.shift && !same_as_unshifted) ? 1 : 0;
  }
  fields.utf8 = event.utf8;
  return fields;
}

VtResult<Bytes> encode_key(TabEngine& engine, const wire::KeyEventWire& event) {
  engine.key_encoder_setopt_from_terminal();
  engine.key_event_set(key_event_fields(event));
  Bytes out;
  out.reserve(16);
  if (const auto encoded = engine.key_encoder_encode(out); !encoded.ok()) return encoded.error();
  return out;
}

}  // namespace tab
