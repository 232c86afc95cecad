/*
 * Wraps CLOCK_BOOTTIME as a Clock whose function needs no context, hence the null pointer.
 */
#include "kitty/clock.h"

#include <time.h>

namespace tvt::kitty {

namespace {
TransmitTime readBoottime(void*) {
  timespec ts{};
  clock_gettime(CLOCK_BOOTTIME, &ts);
  return {ts.tv_sec, ts.tv_nsec};
}
}  // namespace

Clock Clock::boottime() { return Clock{&readBoottime, nullptr}; }

}  // namespace tvt::kitty
