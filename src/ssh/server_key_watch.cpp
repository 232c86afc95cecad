#include <cstdio>

#include "wire/events/event_names.h"
#include "ssh/connection_actor.h"
#include "ssh/emit_event.h"
#include "ssh/host_key_identity.h"

// The trusted server key over a session's life. libssh accepts whatever key
// signs a re-key, so the actor looks again after every key exchange, before
// it hands on anything received after it; a changed key ends the
// connection as a host-key mismatch.
namespace ssh {

void ConnectionActor::watch_key_exchanges() {
  key_exchanged_ = false;
  ssh_callbacks_init(&session_callbacks_);
  session_callbacks_.userdata = this;
  // libssh reports the progress of every key exchange here, re-keys included.
  session_callbacks_.connect_status_function = [](void* self, float) {
    static_cast<ConnectionActor*>(self)->key_exchanged_ = true;
  };
  ssh_set_callbacks(session_.get(), &session_callbacks_);
}

bool ConnectionActor::server_key_pinned() {
  if (closing_) return false;
  if (!key_exchanged_) return true;
  key_exchanged_ = false;
  return server_key_unchanged();
}

bool ConnectionActor::server_key_unchanged() {
  ssh_key key = nullptr;
  if (ssh_get_server_publickey(session_.get(), &key) != SSH_OK) return true;
  const HostKeyIdentity identity = host_key_identity(key);
  ssh_key_free(key);
  // Every session is made with a known key: the stored one or the one the
  // user accepted for it.
  if (!known_fingerprint_ || identity.fingerprint == *known_fingerprint_) return true;
  std::fprintf(stderr, "[ssh] host %lld changed its key during the session; ending the connection\n",
               static_cast<long long>(host_id_));
  emit_to_all(services_.emitter, wire::events::SSH_HOST_KEY_MISMATCH,
              wire::HostKeyMismatchEvent{host_id_, *known_fingerprint_, identity.fingerprint, identity.algorithm});
  end_for_good(HOST_KEY_CHANGED);
  return false;
}

}  // namespace ssh
