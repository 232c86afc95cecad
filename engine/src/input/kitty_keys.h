// The kitty keyboard protocol's functional keys: the number and final
// character each key is reported with.
#pragma once

#include <array>
#include <cstdint>

#include "input/us_layout.h"
#include "tvt/key.h"

namespace tvt::input {

// The final character also picks the form: 'u' and '~' are written with the code, while letters go
// through writeLetterForm, which does not read the code.
struct KittyKey {
  TvtKey key;
  uint32_t code;
  char final;
  bool modifierOrLock;  // reported only when every key is reported as an escape code
};

namespace detail {

// Must equal the number of add calls buildKittyKeys makes; change both together.
inline constexpr size_t kKittyKeyCount = 81;

struct KittyKeyTable {
  std::array<KittyKey, kKittyKeyCount> keys{};
  // Kept apart from the array's size so the static_assert below can notice missing entries, which
  // would otherwise stay zeroed and be indexed under key 0.
  size_t count = 0;  // entries the builder wrote
};

constexpr KittyKeyTable buildKittyKeys() {
  KittyKeyTable table;
  auto add = [&](TvtKey key, uint32_t code, char final, bool modifierOrLock = false) {
    table.keys[table.count++] = {key, code, final, modifierOrLock};
  };
  add(TVT_KEY_ESCAPE, 27, 'u');
  add(TVT_KEY_ENTER, 13, 'u');
  add(TVT_KEY_TAB, 9, 'u');
  add(TVT_KEY_BACKSPACE, 127, 'u');
  add(TVT_KEY_INSERT, 2, '~');
  add(TVT_KEY_DELETE, 3, '~');
  add(TVT_KEY_ARROW_LEFT, 1, 'D');
  add(TVT_KEY_ARROW_RIGHT, 1, 'C');
  add(TVT_KEY_ARROW_UP, 1, 'A');
  add(TVT_KEY_ARROW_DOWN, 1, 'B');
  add(TVT_KEY_PAGE_UP, 5, '~');
  add(TVT_KEY_PAGE_DOWN, 6, '~');
  add(TVT_KEY_HOME, 1, 'H');
  add(TVT_KEY_END, 1, 'F');
  // Caps Lock and Num Lock carry the modifierOrLock mark but Scroll Lock does not, so Scroll Lock
  // is reported without the report-all flag.
  add(TVT_KEY_CAPS_LOCK, 57358, 'u', true);
  add(TVT_KEY_SCROLL_LOCK, 57359, 'u');
  add(TVT_KEY_NUM_LOCK, 57360, 'u', true);
  add(TVT_KEY_PRINT_SCREEN, 57361, 'u');
  add(TVT_KEY_PAUSE, 57362, 'u');
  add(TVT_KEY_F1, 1, 'P');
  add(TVT_KEY_F2, 1, 'Q');
  add(TVT_KEY_F3, 13, '~');
  add(TVT_KEY_F4, 1, 'S');
  // The numbers skip 16 and 22, hence a list instead of arithmetic: F6 is index 1 and gets 17.
  const uint32_t f5ToF12[] = {15, 17, 18, 19, 20, 21, 23, 24};
  // These three loops need the F keys and keypad digits to be consecutive TvtKey values; F13 + 12
  // gets 57388 and keypad 9 gets 57408.
  for (int i = 0; i < 8; ++i) add(TVT_KEY_F5 + i, f5ToF12[i], '~');
  for (int i = 0; i < 13; ++i) add(TVT_KEY_F13 + i, 57376 + i, 'u');
  for (int i = 0; i < 10; ++i) add(TVT_KEY_NUMPAD_0 + i, 57399 + i, 'u');
  // The order here sets the codes: the first key gets 57409 and the last, at index 18, gets 57427.
  // Inserting a key in the middle would shift all that follow.
  const TvtKey numpad[] = {
      TVT_KEY_NUMPAD_DECIMAL,   TVT_KEY_NUMPAD_DIVIDE,    TVT_KEY_NUMPAD_MULTIPLY,
      TVT_KEY_NUMPAD_SUBTRACT,  TVT_KEY_NUMPAD_ADD,       TVT_KEY_NUMPAD_ENTER,
      TVT_KEY_NUMPAD_EQUAL,     TVT_KEY_NUMPAD_SEPARATOR, TVT_KEY_NUMPAD_LEFT,
      TVT_KEY_NUMPAD_RIGHT,     TVT_KEY_NUMPAD_UP,        TVT_KEY_NUMPAD_DOWN,
      TVT_KEY_NUMPAD_PAGE_UP,   TVT_KEY_NUMPAD_PAGE_DOWN, TVT_KEY_NUMPAD_HOME,
      TVT_KEY_NUMPAD_END,       TVT_KEY_NUMPAD_INSERT,    TVT_KEY_NUMPAD_DELETE,
      TVT_KEY_NUMPAD_BEGIN};
  for (int i = 0; i < 19; ++i) add(numpad[i], 57409 + i, 'u');
  const TvtKey modifiers[] = {TVT_KEY_SHIFT_LEFT,  TVT_KEY_CONTROL_LEFT,  TVT_KEY_ALT_LEFT,
                              TVT_KEY_META_LEFT,   TVT_KEY_SHIFT_RIGHT,   TVT_KEY_CONTROL_RIGHT,
                              TVT_KEY_ALT_RIGHT,   TVT_KEY_META_RIGHT};
  const uint32_t modifierCodes[] = {57441, 57442, 57443, 57444, 57447, 57448, 57449, 57450};
  for (int i = 0; i < 8; ++i) add(modifiers[i], modifierCodes[i], 'u', true);
  return table;
}

inline constexpr KittyKeyTable kKittyKeyTable = buildKittyKeys();
static_assert(kKittyKeyTable.count == kKittyKeyCount, "every functional key has its entry");
inline constexpr const std::array<KittyKey, kKittyKeyCount>& kKittyKeys = kKittyKeyTable.keys;

// Maps a key value to its position in kKittyKeys, -1 for keys without an entry. int8_t suffices
// because the highest position is 80. Were a key added twice, the later entry would win.
constexpr std::array<int8_t, kKeyCount> buildKittyIndex() {
  std::array<int8_t, kKeyCount> index{};
  for (auto& i : index) i = -1;
  for (size_t i = 0; i < kKittyKeys.size(); ++i) {
    index[static_cast<size_t>(kKittyKeys[i].key)] = static_cast<int8_t>(i);
  }
  return index;
}

inline constexpr std::array<int8_t, kKeyCount> kKittyIndex = buildKittyIndex();

}  // namespace detail

// The key's functional-key entry, null when it has none.
inline const KittyKey* kittyKeyFor(TvtKey key) {
  // The key is used as an array index, so values outside the enum's range are turned away first.
  if (key < 0 || key >= kKeyCount) return nullptr;
  int8_t i = detail::kKittyIndex[static_cast<size_t>(key)];
  return i < 0 ? nullptr : &detail::kKittyKeys[static_cast<size_t>(i)];
}

}  // namespace tvt::input
