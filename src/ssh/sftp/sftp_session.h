#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "sftp/client.h"
#include "sftp/progress_meter.h"
#include "ssh/channel.h"
#include "ssh/clock.h"
#include "ssh/pooled_connection.h"
#include "ssh/sftp/in_flight_budget.h"
#include "tab/channel.h"

namespace ssh {

// How an SFTP session ended, for whoever keeps the consumer's slot filled.
class SftpSessionEnd {
 public:
  enum class Cause {
    // The server program ended (or closed the channel); the SSH session stays.
    Server,
    // The SSH session went away.
    Lost,
    // The server broke the protocol, or nobody holds the session any more.
    Client,
  };

  void ended(Cause cause);
  // Waits for the end; true when the SSH session went away with it.
  bool wait();
  bool has_ended() const;
  bool ended_by_server() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::optional<Cause> cause_;
};

// One SFTP session on an "sftp" subsystem channel. Its own thread drives
// the client: it carries the channel's bytes to the client and the client's
// requests to the channel, keeps the client's time limits, and runs the
// jobs others post. Every completion of the client runs on that thread, so
// completions must not block: whoever waits for an answer waits on their
// own thread. The connection's actor only moves the channel's bytes.
//
// Shared by the consumer's slot, its worker and every transfer that uses
// it; when the last holder lets go, the channel is closed.
class SftpSession {
 public:
  using Job = std::function<void(sftp::Client&)>;

  // The channel was opened on the connection's SSH session `generation`.
  // The client's time limits run on `clock`; a jump of a test clock wakes
  // the session's thread so that it sees them.
  SftpSession(std::shared_ptr<Channel> channel, std::uint64_t generation, std::shared_ptr<Clock> clock);
  ~SftpSession();
  SftpSession(const SftpSession&) = delete;
  SftpSession& operator=(const SftpSession&) = delete;

  // Runs `job` on the session's thread. Jobs are few by design (a request of
  // the worker, the bounded window of each transfer), so the queue is not
  // bounded; a job posted after the channel ended still runs, and the
  // client fails its requests at once.
  void post(Job job);

  // True once the channel is gone: the session can serve nothing more.
  bool ended() const { return end_->has_ended(); }
  const std::shared_ptr<SftpSessionEnd>& end() const { return end_; }
  std::uint64_t generation() const { return generation_; }

  // How much one READ asks for: TRANSFER_CHUNK_BYTES, or less once the
  // server showed that it answers no more than that.
  std::uint32_t read_length() const { return read_length_.load(); }
  void limit_read_length(std::uint32_t most_answered);

  // What the session's transfers have asked for or sent and not yet heard
  // back about; held by their requests' completions too.
  const std::shared_ptr<InFlightBudget>& in_flight() const { return in_flight_; }

 private:
  struct Driver;

  std::shared_ptr<tab::Sender<Job>> jobs_;
  std::uint64_t generation_;
  std::shared_ptr<Clock> clock_;
  std::uint64_t clock_watch_ = 0;
  std::shared_ptr<SftpSessionEnd> end_ = std::make_shared<SftpSessionEnd>();
  std::atomic<std::uint32_t> read_length_{sftp::TRANSFER_CHUNK_BYTES};
  std::shared_ptr<InFlightBudget> in_flight_ = std::make_shared<InFlightBudget>();
};

// The outcome of opening an SFTP session: the session, or none with why the
// server refused or left unanswered its channel (empty for a missing
// subsystem, a lost connection or a failed version exchange).
struct SftpOpening {
  std::shared_ptr<SftpSession> session;
  std::string failure;
};

// Opens an SFTP session on the connection's live session `generation`: a
// session channel, the "sftp" subsystem, the version exchange. `done` gets
// the session, or none (failures are logged with the "[sftp]" tag). `done`
// runs on the session's thread or the connection's actor and must not block.
void open_sftp(PooledConnection& conn, std::uint64_t generation, std::function<void(SftpOpening)> done);

}  // namespace ssh
