#include "ssh/session_handle.h"

#include <libssh/server.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include "ssh/fd_wait.h"
#include "ssh/socket_teardown.h"

namespace ssh {
namespace {

int milliseconds_until(TimePoint deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<long long>(left.count(), 0));
}

}  // namespace

void disconnect_session(ssh_session session) {
  if (session == nullptr || !ssh_is_connected(session)) return;
  const TimePoint deadline = std::chrono::steady_clock::now() + DISCONNECT_LIMIT;
  // The session is ending: what the server asks for meanwhile is refused.
  ssh_set_message_callback(session, refuse_server_message, nullptr);
  // libssh sends a packet at once only when it has seen the socket
  // writable since its last send; otherwise it queues the packet, and the
  // disconnect throws that queue away. So the queue goes out first (the
  // channels' last messages), and libssh is told the socket takes bytes
  // again before the disconnect message is queued.
  (void)ssh_blocking_flush(session, milliseconds_until(deadline));
  const int fd = ssh_get_fd(session);
  if (fd < 0) return;
  if (wait_ready(fd, POLLOUT, deadline, *steady_clock()) == FdWait::Ready) ssh_set_fd_towrite(session);
  ssh_disconnect(session);
  // libssh leaves the socket it was handed open: closing it is ours.
  close_after_peer(fd, deadline);
}

void SessionDeleter::operator()(ssh_session session) const {
  // A session that never got as far as disconnecting still holds our socket.
  const int fd = ssh_get_fd(session);
  ssh_free(session);
  if (fd >= 0) ::close(fd);
}

int refuse_server_message(ssh_session, ssh_message message, void*) {
  ssh_message_reply_default(message);
  return 0;
}

short session_poll_events(ssh_session session) {
  short events = POLLIN;
  if (ssh_get_poll_flags(session) & SSH_WRITE_PENDING) events |= POLLOUT;
  return events;
}

}  // namespace ssh
