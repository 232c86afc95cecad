#pragma once
// The timeline of one start, for the window benchmark: with
// TOLMO_STARTUP_TIMELINE=1 in the environment, each step of the start writes
// "[startup] {step} {monotonic ms} (wall {epoch ms})" to standard error;
// without it nothing is written. The monotonic clock is the one the
// benchmark's probe starts its clock on; the wall clock is the page's.
#include <string_view>

namespace lib {

// Records that a step of the start has just ended. Any thread.
void startup_mark(std::string_view step);

}  // namespace lib
