#include "ssh/tcp_connect.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace ssh {
namespace {

struct AddrInfoDeleter {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

// Connects one address; a description of the failure otherwise.
std::variant<TcpConnected, TcpFailed> try_address(const addrinfo& address, TimePoint deadline, IoWaiter& waiter) {
  const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
  if (fd < 0) return TcpFailed{std::strerror(errno)};
  // Keystrokes and SFTP requests are small packets that must not wait for
  // the acknowledgement of the one before.
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  auto fail = [fd](std::string description, bool cancelled = false) {
    ::close(fd);
    return TcpFailed{std::move(description), cancelled};
  };
  if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) return TcpConnected{fd};
  if (errno != EINPROGRESS) return fail(std::strerror(errno));
  for (;;) {
    switch (waiter.wait(fd, POLLOUT, deadline)) {
      case IoWaiter::Outcome::Ready: {
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) return fail(std::strerror(error));
        return TcpConnected{fd};
      }
      case IoWaiter::Outcome::Woken:
        continue;
      case IoWaiter::Outcome::TimedOut:
        return fail("timed out");
      case IoWaiter::Outcome::Cancelled:
        return fail("connection closed", true);
    }
  }
}

}  // namespace

std::variant<TcpConnected, TcpFailed> tcp_connect(const std::string& host, std::uint16_t port, TimePoint deadline,
                                                   IoWaiter& waiter) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (rc != 0 || found == nullptr) return TcpFailed{"could not resolve to any address"};
  std::unique_ptr<addrinfo, AddrInfoDeleter> list(found);
  TcpFailed last{"could not resolve to any address"};
  for (const addrinfo* a = list.get(); a != nullptr; a = a->ai_next) {
    auto attempt = try_address(*a, deadline, waiter);
    if (std::holds_alternative<TcpConnected>(attempt)) return attempt;
    last = std::get<TcpFailed>(std::move(attempt));
    if (last.cancelled || last.description == "timed out") break;
  }
  return last;
}

}  // namespace ssh
