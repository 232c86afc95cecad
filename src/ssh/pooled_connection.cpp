/*
 * Turns calls on a host's shared connection into commands posted to its actor, which gets the
 * caller's callback along with them. The host's names and address are copied out at construction,
 * so reading them or reporting a channel error needs no trip through the actor.
 */
#include "ssh/pooled_connection.h"

#include "ssh/connection_actor.h"
#include "ssh/emit_event.h"
#include "ssh/error_kind.h"
#include "ssh/host_address.h"
#include "wire/events/event_names.h"

namespace ssh {

// Members are initialised in the order the class declares them. actor_ has to stay last: it moves
// config and services away, which the members before it still copy from, and it shares closed_,
// which must exist by then.
PooledConnection::PooledConnection(wire::SshConnectConfig config, ConnectionServices services)
    : host_id_(config.host_id),
      host_label_(config.label),
      hostname_(config.hostname),
      host_address_(shown_address(config.hostname, config.port)),
      clock_(services.clock),
      emitter_(services.emitter),
      actor_(std::make_shared<ConnectionActor>(std::move(config), std::move(services), closed_)) {
  actor_->start();
}

PooledConnection::~PooledConnection() { actor_->request_close(); }

void PooledConnection::ensure_connected(Connected done) { actor_->post(command::EnsureConnected{std::move(done)}); }

void PooledConnection::ensure_session_after(std::uint64_t generation, Connected done) {
  actor_->post(command::EnsureConnected{std::move(done), generation});
}

void PooledConnection::mark_lost(std::uint64_t generation) { actor_->post(command::MarkLost{generation}); }

void PooledConnection::open_channel(std::uint64_t generation, ChannelRequest request, Opened done) {
  actor_->post(command::OpenChannel{generation, std::move(request), std::move(done)});
}

// Emits straight from the calling thread; the event's kind is worked out from the display text.
void PooledConnection::report_channel_error(const std::string& display_text) const {
  emit_to_all(emitter_, wire::events::SSH_CONNECT_ERROR,
              wire::SshConnectErrorEvent{host_id_, host_label_, hostname_, display_text, error_kind(display_text)});
}

void PooledConnection::disconnect() { actor_->request_close(); }

}  // namespace ssh
