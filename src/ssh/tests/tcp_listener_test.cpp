// Binding the listeners of local and dynamic forwards.

#include "ssh/forward/tcp_listener.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ssh {
namespace {

// Asks the kernel for the port of a bound socket, which is how a test learns the port it got after
// binding port 0. The family picks the structure to read, and the port is turned from network to
// host order.
std::uint16_t port_of(int fd) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port
                                          : reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
}

TEST(TcpListener, KnowsWhetherOnlyThisMachineCanReachIt) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"127.0.0.1", true}, {"localhost", true}, {"::1", true}, {"0.0.0.0", false}};
  for (const auto& [host, loopback] : cases) {
    // Port 0 lets the kernel pick a free port, so the cases do not depend on what else is running.
    auto bound = bind_listener(host, 0);
    ASSERT_TRUE(std::holds_alternative<TcpListener>(bound)) << host << ": " << std::get<std::string>(bound);
    // An EXPECT, so that a wrong flag still reaches the close below.
    EXPECT_EQ(std::get<TcpListener>(bound).loopback, loopback) << host;
    ::close(std::get<TcpListener>(bound).fd);
  }
}

TEST(TcpListener, RefusesAnEmptyHostAndAPortInUse) {
  EXPECT_EQ(std::get<std::string>(bind_listener("", 0)), "no bind host given");
  auto first = bind_listener("127.0.0.1", 0);
  const int fd = std::get<TcpListener>(first).fd;
  // The first listener is still open on this port, so the second bind has to fail, and its text is
  // the system's own.
  EXPECT_EQ(std::get<std::string>(bind_listener("127.0.0.1", port_of(fd))), "Address already in use");
  // A connection this side closed first leaves the port in TIME_WAIT; the
  // port still binds again at once (a reconnect's new listener).
  const std::uint16_t port = port_of(fd);
  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The connection completes in the listener's backlog, so connect returns before accept is called
  // and one thread can play both ends.
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(::accept(fd, nullptr, nullptr));
  ::close(fd);
  ::close(client);
  // The old listener is closed by now, so only the finished connection could still hold the port.
  auto again = bind_listener("127.0.0.1", port);
  ASSERT_TRUE(std::holds_alternative<TcpListener>(again));
  ::close(std::get<TcpListener>(again).fd);
}

}  // namespace
}  // namespace ssh
