// Where image transmit times come from: the boot-time clock in the terminal,
// any clock a test hands in.
#pragma once

#include <cstdint>

namespace tvt::kitty {

struct TransmitTime {
  int64_t seconds = 0;
  int64_t nanoseconds = 0;

  friend constexpr auto operator<=>(const TransmitTime&, const TransmitTime&) = default;
};

struct Clock {
  TransmitTime (*now)(void* ctx) = nullptr;
  void* ctx = nullptr;

  TransmitTime read() const { return now(ctx); }
  // CLOCK_BOOTTIME: keeps counting while the machine sleeps.
  static Clock boottime();
};

}  // namespace tvt::kitty
