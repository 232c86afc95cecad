#include "ssh/pooled_connection.h"

#include "ssh/connection_actor.h"
#include "ssh/host_address.h"

namespace ssh {

PooledConnection::PooledConnection(wire::SshConnectConfig config, ConnectionServices services)
    : host_id_(config.host_id),
      host_label_(config.label),
      host_address_(shown_address(config.hostname, config.port)),
      clock_(services.clock),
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

void PooledConnection::disconnect() { actor_->request_close(); }

}  // namespace ssh
