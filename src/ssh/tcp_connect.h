#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "ssh/io_waiter.h"

namespace ssh {

struct TcpConnected {
  int fd = -1;  // the caller owns it
};
struct TcpFailed {
  std::string description;
  bool cancelled = false;
};

// Resolves `host` and tries each address in the resolver's order until one
// accepts, all before `deadline`; the failure of the last address is the
// answer. The socket is non-blocking.
std::variant<TcpConnected, TcpFailed> tcp_connect(const std::string& host, std::uint16_t port, TimePoint deadline,
                                                   IoWaiter& waiter);

}  // namespace ssh
