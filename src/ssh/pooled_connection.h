#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "wire/decode/ssh_connect_config.h"
#include "lib/result.h"
#include "ssh/channel.h"
#include "ssh/clock.h"
#include "ssh/host_key_prompts.h"
#include "tab/event_emitter.h"

namespace ssh {

// What every connection is given of the application.
struct ConnectionServices {
  std::shared_ptr<tab::EventEmitter> emitter;
  std::shared_ptr<HostKeyPrompts> prompts;
  std::shared_ptr<Clock> clock;
};

inline constexpr std::chrono::seconds MONITOR_INTERVAL{2};
inline constexpr std::chrono::seconds KEEPALIVE_INTERVAL{15};
// Keepalives in a row that the server left unanswered before its session
// counts as lost.
inline constexpr int KEEPALIVE_MISSES = 3;
inline constexpr std::uint64_t BACKOFF_CAP_SECONDS = 30;
// How long the server may take to answer a channel open (with its pty,
// shell or subsystem request) or a tcpip-forward request. A live server
// answers within a round trip; one that never does would hold the tab,
// panel or forward waiting for good.
inline constexpr std::chrono::seconds CHANNEL_OPEN_LIMIT{30};

class ConnectionActor;

// One saved host's shared SSH connection. Its own thread (the actor) owns
// the libssh session and every channel on it; the methods here only queue a
// command for the actor and never wait for the network. Callbacks run on
// the actor thread and must not block.
//
// Lifecycle: idle until the first ensure_connected; one connect attempt at
// a time for all callers; a lost session (mark_lost, the 2 s check, three
// unanswered keepalives) is retried at once and then after 1, 2, 4, 8, 16,
// 30, 30… s. A failed first connect, a refused login on a reconnect, a
// server key other than the trusted one (at a re-key or on a reconnect:
// "ssh:host_key_mismatch") and disconnect() end it for good.
class PooledConnection {
 public:
  // The answer of ensure_connected: the live session's generation.
  using Connected = std::function<void(lib::Result<std::uint64_t> generation)>;
  using Opened = std::function<void(ChannelOpened opened)>;

  PooledConnection(wire::SshConnectConfig config, ConnectionServices services);
  ~PooledConnection();
  PooledConnection(const PooledConnection&) = delete;
  PooledConnection& operator=(const PooledConnection&) = delete;

  std::int64_t host_id() const { return host_id_; }
  // The label and the "hostname:port" of the settings that made the
  // connection; nothing else of them (secrets above all) leaves the actor.
  const std::string& host_label() const { return host_label_; }
  const std::string& host_address() const { return host_address_; }
  // The time the connection and its SFTP sessions wait on.
  const std::shared_ptr<Clock>& clock() const { return clock_; }

  void ensure_connected(Connected done);
  // Like ensure_connected, but only a session newer than `generation`
  // answers: the live one if it is, else the next one a reconnect brings.
  void ensure_session_after(std::uint64_t generation, Connected done);
  // The session of `generation` is gone; a stale generation changes nothing.
  void mark_lost(std::uint64_t generation);
  void open_channel(std::uint64_t generation, ChannelRequest request, Opened done);
  // Tells every window, as a failed connect of this host, that the server
  // turned down a channel of a live session (`display_text` names what it
  // refused); the connection itself goes on.
  void report_channel_error(const std::string& display_text) const;
  // Ends the connection: pending callers get "connection closed", a
  // connect in progress is abandoned (with its host-key question), the
  // session is disconnected. Never waits.
  void disconnect();

  // The pool's accounting (guarded by the pool's lock).
  std::uint64_t user_count = 1;
  // Once true the pool hands this connection out no more; set by the pool
  // on the last release and by the actor when connecting ends it.
  bool is_closed() const { return closed_->load(); }
  bool mark_closed() { return closed_->exchange(true); }

 private:
  std::int64_t host_id_;
  std::string host_label_;
  std::string hostname_;
  std::string host_address_;
  std::shared_ptr<Clock> clock_;
  std::shared_ptr<tab::EventEmitter> emitter_;
  std::shared_ptr<std::atomic<bool>> closed_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<ConnectionActor> actor_;
};

}  // namespace ssh
