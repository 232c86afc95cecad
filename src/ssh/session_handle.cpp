#include "ssh/session_handle.h"

#include <poll.h>

namespace ssh {

void disconnect_session(ssh_session session) {
  // libssh sends reason 11 (by application) with an empty description.
  if (session != nullptr && ssh_is_connected(session)) ssh_disconnect(session);
}

short session_poll_events(ssh_session session) {
  short events = POLLIN;
  if (ssh_get_poll_flags(session) & SSH_WRITE_PENDING) events |= POLLOUT;
  return events;
}

}  // namespace ssh
