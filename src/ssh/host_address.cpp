/*
 * Strips the brackets from an IPv6 address for resolving and puts them back for display.
 */
#include "ssh/host_address.h"

namespace ssh {
namespace {

bool bracketed(std::string_view hostname) {
  // The colon keeps a bracketed plain name such as "[host]" as it is.
  return hostname.size() > 2 && hostname.front() == '[' && hostname.back() == ']' &&
         hostname.find(':') != std::string_view::npos;
}

}  // namespace

std::string resolvable_host(std::string_view hostname) {
  if (bracketed(hostname)) hostname = hostname.substr(1, hostname.size() - 2);
  return std::string(hostname);
}

std::string shown_address(std::string_view hostname, std::uint16_t port) {
  const std::string host = resolvable_host(hostname);
  const bool ipv6 = host.find(':') != std::string::npos;
  // Both "::1" and "[::1]" with port 22 give "[::1]:22".
  return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace ssh
