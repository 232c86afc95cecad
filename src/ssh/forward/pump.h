#pragma once

#include <memory>

#include "ssh/channel.h"

namespace ssh {

// Copies bytes both ways between a TCP socket and an SSH channel until both
// directions have ended or one fails (failures are not reported). An end
// of stream on one side half-closes the other: the socket's end sends
// end-of-file on the channel, the channel's end-of-file shuts the socket
// down for writing, and the other direction goes on. Closes the socket and
// the channel at the end; returns then.
void pump(int fd, std::shared_ptr<Channel> channel);

}  // namespace ssh
