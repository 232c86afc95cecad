#include "ssh/socket_teardown.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "ssh/fd_wait.h"

namespace ssh {

void close_after_peer(int fd, TimePoint deadline) {
  ::shutdown(fd, SHUT_WR);
  std::array<char, 16384> discarded{};
  while (wait_ready(fd, POLLIN, deadline, *steady_clock()) == FdWait::Ready) {
    const ssize_t n = ::recv(fd, discarded.data(), discarded.size(), MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
  }
  ::close(fd);
}

}  // namespace ssh
