// A terminal's two screens: the primary, which exists from creation on, and
// the alternate, created on first use.
#pragma once

#include <array>
#include <cstdint>

#include "terminal/screen.h"

namespace tvt {

enum class ScreenKey : uint32_t { Primary = 0, Alternate = 1 };

class ScreenSet {
 public:
  ScreenSet() = default;
  ~ScreenSet() { deinit(); }
  ScreenSet(const ScreenSet&) = delete;
  ScreenSet& operator=(const ScreenSet&) = delete;

  // Adopts primary as the only and active screen.
  void initPrimary(Screen* primary) {
    slots_[0] = primary;
    exist_mask_ = 1;
    active_ = primary;
    active_key_ = ScreenKey::Primary;
  }
  // Destroys every existing screen.
  void deinit() {
    for (Screen*& slot : slots_) {
      Screen::destroy(slot);
      slot = nullptr;
    }
    exist_mask_ = 0;
    active_ = nullptr;
  }

  Screen* active() const { return active_; }
  ScreenKey activeKey() const { return active_key_; }
  Screen* get(ScreenKey key) const { return slots_[static_cast<uint32_t>(key)]; }
  uint8_t existMask() const { return exist_mask_; }

  // Calls fn(Screen&) for the primary, then the alternate when it exists.
  template <typename Fn>
  void forEach(Fn&& fn) const {
    for (Screen* slot : slots_) {
      if (slot) fn(*slot);
    }
  }

 private:
  Screen* active_ = nullptr;
  std::array<Screen*, 2> slots_{};
  uint8_t exist_mask_ = 0;
  ScreenKey active_key_ = ScreenKey::Primary;
};

}  // namespace tvt
