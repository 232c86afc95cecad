// One keystroke as the host describes it, in the form the key encoders read.
#pragma once

#include <cstdint>
#include <string_view>

#include "tvt/key.h"

namespace tvt::input {

// Shift, ctrl, alt and super: the modifiers that change what a key sends.
inline constexpr uint16_t kModifierBits =
    TVT_MODS_SHIFT | TVT_MODS_CTRL | TVT_MODS_ALT | TVT_MODS_SUPER;

inline constexpr uint32_t kCodePointMask = 0x1FFFFF;

struct KeyEvent {
  std::string_view text;  // borrowed from the host
  TvtKeyAction action = TVT_KEY_ACTION_PRESS;
  TvtKey key = TVT_KEY_UNIDENTIFIED;
  uint32_t unshifted = 0;  // 21 bits; 0 when the key produces no character
  uint16_t mods = 0;
  uint16_t consumedMods = 0;
  bool composing = false;

  // The held shift, ctrl, alt and super bits.
  uint16_t held() const { return mods & kModifierBits; }
  // The held ones the layout did not use up producing the text.
  uint16_t effective() const {
    return text.empty() ? held() : static_cast<uint16_t>(held() & ~consumedMods);
  }
};

// The xterm modifier parameter: 1 + shift 1 + alt 2 + ctrl 4 + super 8.
inline constexpr uint32_t modifierParameter(uint16_t mods) {
  return 1 + ((mods & TVT_MODS_SHIFT) ? 1 : 0) + ((mods & TVT_MODS_ALT) ? 2 : 0) +
         ((mods & TVT_MODS_CTRL) ? 4 : 0) + ((mods & TVT_MODS_SUPER) ? 8 : 0);
}

}  // namespace tvt::input
