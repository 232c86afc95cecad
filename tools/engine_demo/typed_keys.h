// The key presses that type a text on a US keyboard: letters, digits and
// space as their physical keys, "\n" as Enter, "\b" as Backspace, any other
// character as a key the layout produced that text with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tvt/tvt.h"

namespace engine_demo {

struct TypedKey {
  TvtKey key = TVT_KEY_UNIDENTIFIED;
  TvtMods mods = 0;
  TvtMods consumed_mods = 0;
  std::uint32_t unshifted = 0;
  std::string text;  // empty for keys that send no text of their own
};

std::vector<TypedKey> keys_for_text(std::string_view text);

// Ctrl+D: end of input for the shell.
TypedKey ctrl_d();

}  // namespace engine_demo
