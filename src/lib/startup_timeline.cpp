/*
 * Logs one timed line per call when the environment asks for it.
 */
#include "lib/startup_timeline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "lib/diagnostic_log.h"

namespace lib {
namespace {

bool timeline_requested() {
  const char* value = std::getenv("TOLMO_STARTUP_TIMELINE");
  return value && std::strcmp(value, "1") == 0;
}

double clock_ms(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  // 2 s and 500000 ns give 2000.5.
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

}  // namespace

void startup_mark(std::string_view step) {
  // The environment is read once, on the first call; later changes to it have no effect, and
  // disabled calls return at once.
  static const bool enabled = timeline_requested();
  if (!enabled) return;
  char times[64];
  std::snprintf(times, sizeof times, " %.1f (wall %.1f)", clock_ms(CLOCK_MONOTONIC), clock_ms(CLOCK_REALTIME));
  log_line("[startup] " + std::string(step) + times);
}

}  // namespace lib
