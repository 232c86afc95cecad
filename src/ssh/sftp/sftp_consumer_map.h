#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ssh/pooled_connection.h"
#include "ssh/sftp/sftp_request.h"
#include "ssh/sftp/sftp_request_queue.h"
#include "ssh/sftp/sftp_session.h"
#include "tab/channel.h"

namespace ssh {

// A consumer's SFTP session holder. Empty, or holding a session that has
// ended, means the consumer has no session it could use.
class SftpSessionSlot {
 public:
  // The usable session, or none.
  std::shared_ptr<SftpSession> get() const;
  // `failure`: why opening gave no session, for requests that find none.
  void store(std::shared_ptr<SftpSession> session, std::string failure = "");
  // Why the last opening gave no session; empty once one opened.
  std::string open_failure() const;
  void note_open_failure(std::string failure);
  // Empties the slot if it still holds the session that `end` belongs to;
  // false when the slot has moved on (or was already empty).
  bool clear_if_holding(const std::shared_ptr<SftpSessionEnd>& end);
  bool holds(const std::shared_ptr<SftpSessionEnd>& end) const;
  // The SSH session on which the server ended the slot's SFTP session while
  // the connection stayed up; none while the session is usable, and when
  // the slot is empty.
  std::optional<std::uint64_t> ended_by_server() const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<SftpSession> session_;
  std::string open_failure_;
};

// One consumer as the map keeps it.
struct SftpConsumerHandle {
  std::string window_label;
  std::shared_ptr<SftpRequestQueue> requests;
  std::shared_ptr<SftpSessionSlot> slot;
  std::shared_ptr<PooledConnection> connection;
};

// Every live SFTP consumer by its id. The lock is held only for a lookup,
// an insertion or a removal, never while anything waits.
class SftpConsumerMap {
 public:
  void insert(std::uint64_t id, SftpConsumerHandle handle);
  std::optional<SftpConsumerHandle> take(std::uint64_t id);
  // Takes out every consumer the window acquired.
  std::vector<std::pair<std::uint64_t, SftpConsumerHandle>> take_window(const std::string& window_label);
  bool contains(std::uint64_t id) const;
  // The consumer's request queue; none when it is not here.
  std::shared_ptr<SftpRequestQueue> requests(std::uint64_t id) const;
  std::shared_ptr<SftpSessionSlot> slot(std::uint64_t id) const;
  std::shared_ptr<PooledConnection> connection(std::uint64_t id) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::uint64_t, SftpConsumerHandle> handles_;
};

std::shared_ptr<SftpConsumerMap> new_sftp_consumer_map();

// The round trip of one request: to the consumer's worker, whose answer
// arrives through the request's reply. A consumer that is not in the map
// answers "SFTP is not available on this connection"; a worker that is gone,
// "SFTP channel closed", and a full queue, "SFTP request queue is full: …".
// Never waits.
void send_sftp_request(const SftpConsumerMap& consumers, std::uint64_t consumer_id, SftpRequest request);

}  // namespace ssh
