#pragma once

#include <functional>

#include "sftp/client.h"

namespace sftp {

// Drives a client over two descriptors (a server program's pipes, a
// socket): sends its output, feeds it what arrives and keeps its time
// limits, until `finished` is true or the session has failed. The end of
// input closes the session with "sftp: the server closed the channel".
// Both descriptors are switched to non-blocking mode.
void pump_until(Client& client, int from_server, int to_server, const std::function<bool()>& finished);

}  // namespace sftp
