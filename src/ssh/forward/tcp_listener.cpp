/*
 * Resolves a host and returns a listening socket on the first address that passes socket, bind and
 * listen. Each failure overwrites `last`, so when none succeeds the caller gets the error of the
 * last address tried.
 */
#include "ssh/forward/tcp_listener.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace ssh {
namespace {

constexpr int BACKLOG = 128;

struct AddrInfoDeleter {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

bool is_loopback(const addrinfo& a) {
  if (a.ai_family == AF_INET) {
    return (ntohl(reinterpret_cast<const sockaddr_in*>(a.ai_addr)->sin_addr.s_addr) >> 24) == 127;
  }
  if (a.ai_family == AF_INET6) {
    const auto& addr = reinterpret_cast<const sockaddr_in6*>(a.ai_addr)->sin6_addr;
    return IN6_IS_ADDR_LOOPBACK(&addr) != 0;
  }
  return false;
}

}  // namespace

std::variant<TcpListener, std::string> bind_listener(const std::string& host, std::uint16_t port) {
  if (host.empty()) return std::string("no bind host given");
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type, getaddrinfo could list the same address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || found == nullptr) {
    return std::string("could not resolve to any address");
  }
  std::unique_ptr<addrinfo, AddrInfoDeleter> list(found);
  std::string last = "could not resolve to any address";
  for (const addrinfo* a = list.get(); a != nullptr; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      last = std::strerror(errno);
      continue;
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, BACKLOG) == 0) {
      return TcpListener{fd, is_loopback(*a)};
    }
    // errno is saved before close(), which may overwrite it.
    last = std::strerror(errno);
    ::close(fd);
  }
  return last;
}

}  // namespace ssh
