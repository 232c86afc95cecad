/*
 * Drives a Client over two file descriptors on the calling thread. Each pass polls, writes queued
 * output, passes what was read to receive, and then checks the deadlines. Callbacks therefore run
 * inside pump_until, and what they queue goes out on a later pass. It returns when `finished` says
 * so or the session fails, which the caller tells apart through failure(). The descriptors stay
 * open and non-blocking afterwards.
 */
#include "sftp/fd_pump.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace sftp {
namespace {

void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

int poll_timeout_ms(const Client& client) {
  const auto wait = client.time_to_deadline();
  // -1 makes poll wait without a limit, as no deadline is running.
  if (!wait) return -1;
  // Rounded up: 0.4 ms cut to 0 would make the loop spin until the deadline. Waits over a minute
  // are capped, and the loop simply polls again.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*wait).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

// Reads errno, so call it before anything else can overwrite it.
std::string os_error_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

void pump_until(Client& client, int from_server, int to_server, const std::function<bool()>& finished) {
  set_nonblocking(from_server);
  set_nonblocking(to_server);
  std::string buffer(256 * 1024, '\0');
  while (!finished() && !client.failure()) {
    pollfd fds[2] = {{from_server, POLLIN, 0}, {to_server, 0, 0}};
    // Write readiness is requested only when there is output; an idle writable descriptor would
    // otherwise wake poll at once, again and again.
    if (!client.output().empty()) fds[1].events = POLLOUT;
    const int ready = ::poll(fds, 2, poll_timeout_ms(client));
    // After an interrupted poll, revents are still zero, so both blocks are skipped and the pass
    // goes on to the deadline check.
    if (ready < 0 && errno != EINTR) return client.close(os_error_text("poll"));
    if (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) {
      // A partial write is normal: the rest stays in output() for the next pass. EPIPE can be seen
      // here only if SIGPIPE does not end the process first.
      const ssize_t n = ::write(to_server, client.output().data(), client.output().size());
      if (n > 0) {
        client.consume_output(static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EPIPE) {
        return client.close("the server closed the channel");
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        return client.close(os_error_text("write to the server"));
      }
    }
    // A hang-up also leads to a read, so bytes the server left behind are still delivered before
    // read returns 0.
    if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
      const ssize_t n = ::read(from_server, buffer.data(), buffer.size());
      if (n > 0) {
        client.receive(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
      } else if (n == 0) {
        return client.close("the server closed the channel");
      } else if (errno != EAGAIN && errno != EINTR) {
        return client.close(os_error_text("read from the server"));
      }
    }
    // Checked on every pass, not just after a poll timeout, so steady traffic that answers no
    // request cannot hold off the limit.
    client.check_deadline();
  }
}

}  // namespace sftp
