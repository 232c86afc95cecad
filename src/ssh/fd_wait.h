#pragma once

#include "ssh/clock.h"

namespace ssh {

enum class FdWait { Ready, TimedOut, Failed };

// Waits until `fd` has one of the poll(2) `events` (or hung up) or
// `deadline` on `clock` has passed. A test clock's jumps are seen at once.
FdWait wait_ready(int fd, short events, TimePoint deadline, Clock& clock);

}  // namespace ssh
