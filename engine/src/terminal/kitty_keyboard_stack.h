// The kitty keyboard protocol's flag stack: 8 entries of 5-bit flags and the
// index of the current one. Pushing past 8 overwrites the oldest entry.
#pragma once

#include <array>
#include <cstdint>

namespace tvt {

enum class KittyKeyboardSetMode : uint8_t { Replace = 1, Or = 2, Not = 3 };

class KittyKeyboardStack {
 public:
  static constexpr uint8_t kFlagsMask = 0x1F;
  static constexpr unsigned kDepth = 8;

  uint8_t current() const { return entries_[index_]; }
  uint8_t index() const { return index_; }

  void push(uint8_t flags) {
    index_ = static_cast<uint8_t>((index_ + 1) % kDepth);
    entries_[index_] = flags & kFlagsMask;
  }

  void pop(uint32_t count) {
    if (count >= kDepth) {
      *this = KittyKeyboardStack{};
      return;
    }
    for (uint32_t i = 0; i < count; ++i) {
      entries_[index_] = 0;
      index_ = static_cast<uint8_t>((index_ + kDepth - 1) % kDepth);
    }
  }

  void set(KittyKeyboardSetMode mode, uint8_t flags) {
    flags &= kFlagsMask;
    uint8_t& entry = entries_[index_];
    switch (mode) {
      case KittyKeyboardSetMode::Replace: entry = flags; break;
      case KittyKeyboardSetMode::Or: entry = static_cast<uint8_t>(entry | flags); break;
      case KittyKeyboardSetMode::Not: entry = static_cast<uint8_t>(entry & ~flags); break;
    }
  }

 private:
  std::array<uint8_t, kDepth> entries_{};
  uint8_t index_ = 0;
};

}  // namespace tvt
