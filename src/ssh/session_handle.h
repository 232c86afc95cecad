#pragma once

#include <libssh/libssh.h>

#include <chrono>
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

// How long disconnecting may wait for the network in all. A live server
// reads the disconnect message and hangs up within milliseconds, also on a
// busy machine; a dead one keeps only the ending connection's own thread
// and socket waiting for this long, since nobody waits for a disconnect.
inline constexpr std::chrono::seconds DISCONNECT_LIMIT{2};

// Ends a session that is still up: what libssh still has queued goes out,
// then SSH_MSG_DISCONNECT (by application), then our side of the socket
// closes once the server has hung up. Waits at most DISCONNECT_LIMIT.
void disconnect_session(ssh_session session);

// A message callback that gives every request and channel the server opens
// libssh's default refusal.
int refuse_server_message(ssh_session session, ssh_message message, void* unused);

// The libssh poll flags as poll(2) events for the session's socket.
short session_poll_events(ssh_session session);

}  // namespace ssh
