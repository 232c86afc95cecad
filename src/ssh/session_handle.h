#pragma once

#include <libssh/libssh.h>

#include <memory>

namespace ssh {

struct SessionDeleter {
  void operator()(ssh_session session) const;
};
// A libssh session; only its connection's actor thread ever touches it.
using UniqueSession = std::unique_ptr<ssh_session_struct, SessionDeleter>;

struct KeyDeleter {
  void operator()(ssh_key key) const { ssh_key_free(key); }
};
using UniqueKey = std::unique_ptr<ssh_key_struct, KeyDeleter>;

// Sends SSH_MSG_DISCONNECT (by application) when the session is still up.
void disconnect_session(ssh_session session);

// The libssh poll flags as poll(2) events for the session's socket.
short session_poll_events(ssh_session session);

}  // namespace ssh
