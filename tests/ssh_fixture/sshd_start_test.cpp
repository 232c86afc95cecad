// The fixtures count a server as started only when that server itself
// listens: a port that another program holds is not taken for it.

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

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

// The first start finds its port held by this test (as if another test's
// server had taken it): that start ends, and the next port is the server's.
TEST(SshdStart, AServerWhosePortIsTakenStartsOnAnotherInsteadOfCountingTheHolder) {
  const std::filesystem::path dir = make_temp_dir("tolmo-spawn-listening");
  std::vector<int> held;
  const auto listener = [&](std::uint16_t port) {
    if (held.empty()) held.push_back(hold_port(port));
    return std::vector<std::string>{
        "/usr/bin/python3", "-c",
        "import socket, time\n"
        "s = socket.socket()\n"
        "s.bind(('127.0.0.1', " + std::to_string(port) + "))\n"
        "s.listen()\n"
        "time.sleep(60)\n"};
  };
  std::uint16_t port = 0;
  pid_t pid = spawn_listening(listener, port, dir / "log", "the listener");
  ASSERT_EQ(held.size(), 1u);
  if (held[0] < 0) {
    stop_process(pid);
    std::filesystem::remove_all(dir);
    GTEST_SKIP() << "another program took the first port before this test could";
  }
  sockaddr_in first{};
  socklen_t size = sizeof first;
  ::getsockname(held[0], reinterpret_cast<sockaddr*>(&first), &size);
  EXPECT_NE(port, ntohs(first.sin_port));
  EXPECT_NE(read_file(dir / "log").find("Address already in use"), std::string::npos) << read_file(dir / "log");
  stop_process(pid);
  ::close(held[0]);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ssh_fixture
