// The sshd fixture counts a server as started only when that sshd itself
// listens: a port that another program holds is not taken for it.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/ssh_fixture/sshd_fixture.h"

namespace ssh_fixture {
namespace {

// A listener on 127.0.0.1:`port`, or -1 when the port is taken.
int hold_port(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr = loopback_address(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST(SshdStart, ARestartOnAPortAnotherProgramHoldsFailsInsteadOfReachingThatProgram) {
  Sshd sshd(one_host_key("ed25519"));
  const std::uint16_t port = sshd.port();
  sshd.stop();
  const int holder = hold_port(port);
  if (holder < 0) GTEST_SKIP() << "another program took port " << port << " before this test could";
  try {
    sshd.start();
    ADD_FAILURE() << "started although another program holds the port";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("Address already in use"), std::string::npos) << e.what();
  }
  ::close(holder);
}

}  // namespace
}  // namespace ssh_fixture
