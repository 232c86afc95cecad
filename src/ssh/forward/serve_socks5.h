#pragma once

#include <chrono>

#include "ssh/clock.h"
#include "ssh/forward/forward_connections.h"

namespace ssh {

// A client that has not finished its SOCKS request by then is dropped.
inline constexpr std::chrono::seconds SOCKS_REQUEST_LIMIT{10};

// One connection accepted by a dynamic forward: the SOCKS5 exchange, a
// direct-tcpip channel to the destination it names, then the pump. A
// failure is logged as "[ssh] socks5 connection failed: …" and closes the
// socket; a channel open that failed is also told to `failed`.
void serve_socks5_conn(int fd, const DirectTcpipOpener& open, Clock& clock, const OpenFailed& failed);

// The SOCKS5 reply to a CONNECT whose channel did not open (RFC 1928):
// host unreachable when the server could not resolve the name, else
// connection refused.
std::uint8_t socks5_open_failure_reply(const ChannelOpened& opened);

}  // namespace ssh
