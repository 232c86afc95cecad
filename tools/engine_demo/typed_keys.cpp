/*
 * Turns text into a list of key presses, one for each UTF-8 sequence. Newline and backspace become
 * keys without text; other characters keep their bytes as text, and ASCII letters, digits and
 * space also get a physical key.
 */
#include "typed_keys.h"

#include <algorithm>

namespace engine_demo {
namespace {

// Length of the UTF-8 sequence a lead byte starts (1 for a stray byte).
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

TypedKey key_for_character(std::string_view character) {
  const unsigned char c = static_cast<unsigned char>(character[0]);
  TypedKey key;
  key.text = std::string(character);
  if (c >= 'a' && c <= 'z') {
    // The offset relies on the letter keys being consecutive, as the digit keys must be below.
    key.key = TVT_KEY_A + (c - 'a');
    key.unshifted = c;
  } else if (c >= 'A' && c <= 'Z') {
    key.key = TVT_KEY_A + (c - 'A');
    key.unshifted = c - 'A' + 'a';
    // Shift counts as consumed because it already went into producing the capital: 'X' gives
    // TVT_KEY_A + 23, text "X" and unshifted 'x'.
    key.mods = key.consumed_mods = TVT_MODS_SHIFT;
  } else if (c >= '0' && c <= '9') {
    key.key = TVT_KEY_DIGIT_0 + (c - '0');
    key.unshifted = c;
  } else if (c == ' ') {
    key.key = TVT_KEY_SPACE;
    key.unshifted = c;
  }
  return key;
}

}  // namespace

std::vector<TypedKey> keys_for_text(std::string_view text) {
  std::vector<TypedKey> keys;
  while (!text.empty()) {
    // The clamp keeps a sequence cut off at the end of the text from running past it: a lone 0xC3
    // asks for 2 bytes but takes 1.
    const std::size_t len = std::min(sequence_length(static_cast<unsigned char>(text[0])), text.size());
    if (text[0] == '\n') {
      keys.push_back({TVT_KEY_ENTER, 0, 0, 0, {}});
    } else if (text[0] == '\b') {
      keys.push_back({TVT_KEY_BACKSPACE, 0, 0, 0, {}});
    } else {
      keys.push_back(key_for_character(text.substr(0, len)));
    }
    text.remove_prefix(len);
  }
  return keys;
}

TypedKey ctrl_d() { return {TVT_KEY_D, TVT_MODS_CTRL, 0, 'd', {}}; }

}  // namespace engine_demo
