/*
 * Hands out one live connection per host id and ends it with its last user. Both the map and the
 * user counts change under mutex_ here, so taking a hold and giving up the last one cannot
 * interleave.
 */
#include "ssh/connection_pool.h"

#include "ssh/sftp/sftp_consumer_map.h"
#include "ssh/shell_task.h"

namespace ssh {

std::shared_ptr<PooledConnection> ConnectionPool::get_or_create(const wire::SshConnectConfig& config) {
  std::lock_guard lock(mutex_);
  auto& slot = connections_[config.host_id];
  if (slot && !slot->is_closed()) {
    ++slot->user_count;
    return slot;
  }
  // A closed connection leaves the map; its remaining users keep it.
  slot = std::make_shared<PooledConnection>(config, services_);
  return slot;
}

void ConnectionPool::release(const std::shared_ptr<PooledConnection>& conn, std::uint64_t) {
  {
    std::lock_guard lock(mutex_);
    // With two users the count drops to 1 and the connection stays; with one, the old value 1
    // falls through to the close.
    if (conn->user_count-- > 1) return;
    // Marked inside the lock, so that get_or_create cannot hand out a connection that is about to
    // be disconnected.
    conn->mark_closed();
    auto it = connections_.find(conn->host_id());
    // The host may already have a newer connection in this slot, which must stay.
    if (it != connections_.end() && it->second == conn) connections_.erase(it);
  }
  conn->disconnect();
}

void ConnectionPool::release_window(SftpConsumerMap& consumers, const std::string& label) {
  // Taken out under the map's own lock (each handle's request sender goes
  // with it), released after it is left.
  for (auto& [id, handle] : consumers.take_window(label)) release(handle.connection, id);
}

tab::Sender<tab::ShellInput> ConnectionPool::open_shell(const wire::SshConnectConfig& config,
                                                        tab::Sender<tab::TerminalOutput> output, std::uint16_t cols,
                                                        std::uint16_t rows) {
  auto [input_tx, input_rx] = tab::bounded<tab::ShellInput>(tab::SHELL_INPUT_CAPACITY);
  ShellTaskStart start;
  start.conn = get_or_create(config);
  start.user_id = take_id();
  start.pool = shared_from_this();
  start.input = std::move(input_rx);
  start.output = std::move(output);
  start.cols = cols;
  start.rows = rows;
  start_shell_task(std::move(start));
  // A structured binding is not moved implicitly on return.
  return std::move(input_tx);
}

}  // namespace ssh
