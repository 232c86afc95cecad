#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace ssh {

struct TcpListener {
  int fd = -1;  // the caller owns it
  bool loopback = false;  // bound to a loopback address only
};

// Binds a listening socket on `host`:`port`: the host is resolved like any
// name and the first address that binds is kept. The address is reused at
// once (a listener bound again after a reconnect). An empty host is an
// error, never the wildcard address. The failure is the system's text
// ("could not resolve to any address" when the name has none).
std::variant<TcpListener, std::string> bind_listener(const std::string& host, std::uint16_t port);

}  // namespace ssh
