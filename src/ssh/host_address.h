#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ssh {

// A saved host's name as users write it: a name, an IPv4 address, or an
// IPv6 address bare ("::1") or in brackets ("[::1]", as in URLs and
// OpenSSH's known_hosts).

// The name to resolve: an IPv6 address without its brackets.
std::string resolvable_host(std::string_view hostname);

// "host:port" as the tab's lines show it, an IPv6 address in brackets.
std::string shown_address(std::string_view hostname, std::uint16_t port);

}  // namespace ssh
