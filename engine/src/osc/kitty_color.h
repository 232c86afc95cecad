// Options of the kitty colour protocol (OSC 21) and their growable list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "color/rgb.h"
#include "sys/allocator.h"

namespace tvt::osc {

enum class KittySpecialColor : uint8_t {
  foreground, background, selection_foreground, selection_background,
  cursor, cursor_text, visual_bell, second_transparent_background,
};

struct KittyColorKey {
  enum class Kind : uint8_t { palette, special };
  Kind kind;
  uint8_t index;  // palette index, or a KittySpecialColor value

  friend bool operator==(const KittyColorKey&, const KittyColorKey&) = default;
};

struct KittyColorOption {
  enum class Kind : uint8_t { query = 0, set = 1, reset = 2 };
  KittyColorKey key;
  Kind kind;
  color::Rgb color;  // only for set

  friend bool operator==(const KittyColorOption&, const KittyColorOption&) = default;
};

// Grows by doubling through the parser's allocator; free() releases its whole
// capacity.
class KittyColorList {
 public:
  static constexpr size_t kMaxOptions = 526;

  bool append(const Allocator* allocator, const KittyColorOption& option);
  void free(const Allocator* allocator);

  size_t size() const { return len_; }
  size_t capacity() const { return cap_; }
  const KittyColorOption& operator[](size_t index) const { return items_[index]; }

 private:
  KittyColorOption* items_ = nullptr;
  size_t len_ = 0;
  size_t cap_ = 0;
};

}  // namespace tvt::osc
