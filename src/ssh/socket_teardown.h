#pragma once

#include "ssh/clock.h"

namespace ssh {

// Ends our side of a TCP connection without a reset: half-closes `fd`,
// reads and drops whatever the peer still sends until it closes its side
// too or `deadline` (steady time) passes, then closes `fd`. Closing while
// received bytes sit unread would make the kernel reset the connection and
// drop what it has not sent yet.
void close_after_peer(int fd, TimePoint deadline);

}  // namespace ssh
