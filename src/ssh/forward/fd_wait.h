#pragma once

#include "ssh/clock.h"

namespace ssh {

enum class FdWait { Ready, TimedOut, Failed };

// Waits until `fd` is readable (or hung up) or `deadline` on `clock` has
// passed. A test clock's jumps are seen at once.
FdWait wait_readable(int fd, TimePoint deadline, Clock& clock);

}  // namespace ssh
