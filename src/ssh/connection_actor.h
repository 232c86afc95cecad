#pragma once

#include <libssh/callbacks.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "ssh/connect_attempt.h"
#include "ssh/forward/remote_forward_list.h"
#include "ssh/forward/run_forward.h"
#include "ssh/pooled_connection.h"
#include "ssh/wake_fd.h"

namespace ssh {

// What the users of a connection are told once a server key that changed
// has ended it; the mismatch dialog says the rest.
inline constexpr const char* HOST_KEY_CHANGED = "host key changed — see dialog";

namespace command {
struct EnsureConnected {
  PooledConnection::Connected done;
  // Only a session of a later generation answers.
  std::uint64_t newer_than = 0;
};
struct MarkLost {
  std::uint64_t generation = 0;
};
struct OpenChannel {
  std::uint64_t generation = 0;
  ChannelRequest request;
  PooledConnection::Opened done;
};
}  // namespace command
using Command = std::variant<command::EnsureConnected, command::MarkLost, command::OpenChannel>;

// One channel as the actor keeps it.
struct ChannelRecord {
  enum class Step { OpenSession, OpenForward, Pty, Shell, Subsystem, Open, Ending };

  ssh_channel channel = nullptr;
  ChannelRequest request;
  Step step = Step::OpenSession;
  PooledConnection::Opened opened;
  // Opening: when the server has taken too long to answer.
  TimePoint open_deadline{};
  std::shared_ptr<detail::ChannelShared> shared;
  ssh_channel_callbacks_struct callbacks{};
  // Bytes taken from the consumer and not yet written, front first.
  std::deque<Bytes> pending;
  std::size_t pending_offset = 0;
  // Writes have failed since the last one that went out: the failure is
  // logged once per stretch, not once per round.
  bool write_failing = false;
  bool eof_sent = false;
  // Events noted by libssh's callbacks, delivered after the buffered data.
  std::deque<ChannelEvent> notes;
  bool remote_closed = false;
  // Ending: the Closed event still has to reach the consumer.
  bool closed_pending = false;
};

// The thread behind a PooledConnection; see there. Everything below
// `mailbox` is touched by the actor thread alone.
class ConnectionActor : public std::enable_shared_from_this<ConnectionActor>, private IoWaiter {
 public:
  static constexpr std::size_t COMMAND_CAPACITY = 256;

  ConnectionActor(wire::SshConnectConfig config, ConnectionServices services,
                  std::shared_ptr<std::atomic<bool>> closed);
  ~ConnectionActor() override;

  void start();
  // Waits while the command queue is full.
  void post(Command command);
  void request_close();
  void wake() const { wake_.wake(); }

 private:
  // The loop and its phases.
  void run();
  void serve_commands();
  void on(command::EnsureConnected& c);
  void on(command::MarkLost& c);
  void on(command::OpenChannel& c);
  bool want_connect() const;
  void connect();
  AttemptOutcome attempt(const std::optional<std::string>& known);
  void store_session(AttemptOutcome outcome);
  void fail_connect(const std::string& error, bool for_good);
  void lose_session();
  void wait_with_session();
  void wait_without_session();
  void check_session();
  void keepalive();
  void shut_down();
  void answer_waiters(const lib::Result<std::uint64_t>& result);
  void refuse(Command& command) const;
  // Ends the connection with no reconnect; later callers are told `reason`.
  void end_for_good(std::string reason);

  // The server key over the session (server_key_watch.cpp).
  void watch_key_exchanges();
  bool server_key_pinned();
  bool server_key_unchanged();
  int timeout_until(std::optional<TimePoint> deadline) const;

  // Channels (channel_service.cpp).
  void service_channels();
  void open_step(ChannelRecord& record);
  void pump(ChannelRecord& record);
  void write_pending(ChannelRecord& record);
  // After a failed write: logs it and drops the bytes; how many.
  std::size_t drop_pending(ChannelRecord& record);
  bool read_into_queue(ChannelRecord& record);
  bool deliver(ChannelRecord& record, ChannelEvent event);
  void end_channel(ChannelRecord& record, bool lost);
  bool finished(const ChannelRecord& record) const;
  void free_channel(ChannelRecord& record);
  void install_callbacks(ChannelRecord& record);
  void fail_open(ChannelRecord& record, const std::string& what,
                 std::optional<ChannelRefusal> refusal = std::nullopt);
  // A refused open, in words that say what was refused.
  void fail_refused(ChannelRecord& record);
  bool session_channel_open() const;
  void check_open_deadline(ChannelRecord& record);
  ChannelRecord& add_channel(ssh_channel channel);

  // Port forwards of the current session (connection_forwards.cpp).
  void start_forwards();
  void stop_forwards();
  void request_remote_forwards();
  // The front request went unanswered: it fails, and so do the rest.
  void give_up_remote_forwards();
  static int on_server_message(ssh_session session, ssh_message message, void* self);
  void on_forwarded_tcpip(ssh_message message);

  // IoWaiter, for a connect attempt in progress.
  TimePoint now() const override;
  Outcome wait(int fd, short events, std::optional<TimePoint> deadline) override;

  // The mailbox, shared with every thread.
  mutable std::mutex mutex_;
  std::condition_variable not_full_;
  std::deque<Command> commands_;
  std::atomic<bool> close_requested_{false};
  bool ended_ = false;  // the thread has finished; commands are answered at once
  std::string end_reason_;  // what callers are told once closing; set before `ended_`
  WakeFd wake_;

  const std::int64_t host_id_;
  // Never changed; its secrets are wiped when the actor goes.
  wire::SshConnectConfig config_;
  ConnectionServices services_;
  std::shared_ptr<std::atomic<bool>> closed_;
  std::uint64_t clock_watch_ = 0;
  std::thread thread_;

  // Connection state.
  std::optional<std::string> known_fingerprint_;
  UniqueSession session_;
  ssh_event event_ = nullptr;
  std::uint64_t generation_ = 0;
  std::uint64_t backoff_secs_ = 1;
  bool was_connected_ = false;
  bool reconnecting_ = false;
  bool closing_ = false;
  bool connecting_ = false;
  std::optional<TimePoint> retry_at_;
  std::vector<PooledConnection::Connected> waiters_;
  std::list<ChannelRecord> channels_;

  // Forwards: the remote ones the server may open channels for, the local
  // and dynamic listeners of this session, and the tcpip-forward requests
  // still to be answered (one global request at a time).
  const std::vector<RemoteForwardEntry> remote_forwards_;
  std::vector<std::unique_ptr<ForwardTask>> forward_tasks_;
  std::deque<wire::SshForwardConfig> remote_requests_;
  // When the server has taken too long to answer the front request.
  std::optional<TimePoint> remote_request_deadline_;

  // Set by libssh's report of a key exchange (re-keys included) until the
  // server key has been looked at again.
  ssh_callbacks_struct session_callbacks_{};
  bool key_exchanged_ = false;

  // Liveness of the session.
  ssh_counter_struct sent_{};
  ssh_counter_struct received_{};
  TimePoint next_check_{};
  TimePoint next_keepalive_{};
  std::uint64_t packets_at_keepalive_ = 0;
  int keepalive_misses_ = 0;
  // Of the events' own byte type, so that taking bytes out is one memmove.
  std::array<Bytes::value_type, 32768> read_buffer_{};
};

}  // namespace ssh
