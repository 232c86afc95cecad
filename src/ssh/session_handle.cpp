#include "ssh/session_handle.h"

#include <poll.h>
#include <unistd.h>

namespace ssh {

void disconnect_session(ssh_session session) {
  if (session == nullptr || !ssh_is_connected(session)) return;
  // libssh sends reason 11 (by application) but leaves the socket it was
  // handed open: closing it is ours.
  const int fd = ssh_get_fd(session);
  ssh_disconnect(session);
  if (fd >= 0) ::close(fd);
}

void SessionDeleter::operator()(ssh_session session) const {
  // A session that never got as far as disconnecting still holds our socket.
  const int fd = ssh_get_fd(session);
  ssh_free(session);
  if (fd >= 0) ::close(fd);
}

short session_poll_events(ssh_session session) {
  short events = POLLIN;
  if (ssh_get_poll_flags(session) & SSH_WRITE_PENDING) events |= POLLOUT;
  return events;
}

}  // namespace ssh
