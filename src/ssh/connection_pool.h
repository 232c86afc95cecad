#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "ssh/pooled_connection.h"
#include "ssh/sftp_consumer_pool.h"
#include "ssh/ssh_shell_pool.h"

namespace ssh {

// At most one live connection per saved host, shared by that host's shell
// tabs (and, later, its file panels and forwards). It counts each
// connection's users and disconnects it when the last one is released.
// Nothing here waits: connecting happens in the connection's actor.
class ConnectionPool final : public SshShellPool,
                             public SftpConsumerPool,
                             public std::enable_shared_from_this<ConnectionPool> {
 public:
  explicit ConnectionPool(ConnectionServices services) : services_(std::move(services)) {}

  // The host's live connection, counted as one more user; a new one when
  // there is none or the old one is closed. A reused connection keeps the
  // settings of its first user.
  std::shared_ptr<PooledConnection> get_or_create(const wire::SshConnectConfig& config);
  // A new user id (shell users and, later, SFTP consumers share the count).
  std::uint64_t take_id() { return next_id_.fetch_add(1); }
  // Gives up one user's hold; the last one ends the connection.
  void release(const std::shared_ptr<PooledConnection>& conn, std::uint64_t user_id);
  // Releases every consumer the destroyed window `label` acquired; the
  // consumers of other windows keep their connections.
  void release_window(SftpConsumerMap& consumers, const std::string& label);

  // Starts the tab's shell task on the host's connection.
  tab::Sender<tab::ShellInput> open_shell(const wire::SshConnectConfig& config,
                                          tab::Sender<tab::TerminalOutput> output, std::uint16_t cols,
                                          std::uint16_t rows) override;

  // An SFTP consumer on the host's connection, with its worker and session
  // keeper started (sftp_acquire.cpp).
  std::uint64_t acquire_sftp(const std::string& window_label, const wire::SshConnectConfig& config,
                             const std::shared_ptr<SftpConsumerMap>& consumers) override;
  void release_sftp(SftpConsumerMap& consumers, std::uint64_t consumer_id) override;

 private:
  ConnectionServices services_;
  std::mutex mutex_;
  std::map<std::int64_t, std::shared_ptr<PooledConnection>> connections_;
  std::atomic<std::uint64_t> next_id_{1};
};

}  // namespace ssh
