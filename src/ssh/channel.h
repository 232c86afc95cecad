#pragma once

// The byte-stream channels of one SSH connection, as their consumers see
// them. Every channel kind (an interactive shell, a subsystem such as
// "sftp", a direct-tcpip stream to a target, later forwarded-tcpip streams
// the server opens) is a `Channel`: bytes in, bytes out, end-of-file, close,
// exit status, and for shells the window size.
//
// The connection's actor thread owns the libssh channel; a `Channel` is the
// thread-safe handle its consumer keeps. Opening one:
//
//   conn->open_channel(generation, ChannelRequest{ChannelRequest::Subsystem{"sftp"}},
//                      [](ChannelOpened opened) { ... });   // runs on the actor thread
//
// `generation` is the one `PooledConnection::ensure_connected` answered;
// a request for an older session fails as lost.
//
// Reading: events arrive in order on `events()` (a bounded queue); take them
// with `take()` / `next()`. The queue is the channel's back-pressure: while
// it is full the actor stops reading this one channel (its SSH window then
// closes and the peer stops sending on it), and every other channel of the
// connection goes on. Waiting on `events()` works with tab::select_ready
// beside another queue.
//
// Writing: `write()` never waits. The channel accepts bytes while
// `writable()`; once its outgoing buffer is past its limit the consumer
// should hold further bytes until a `Writable` event. A sans-IO codec (the
// SFTP client, say) writes its encoded requests and feeds `Data` events to
// its decoder.
//
// Ending: `send_eof()` half-closes; `close()` sends end-of-file and then
// CHANNEL_CLOSE. The last event of every channel is `Closed` (with `lost`
// set when the session went away rather than the channel). Dropping the
// last handle closes the channel too.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "ssh/channel_refusal.h"
#include "tab/channel.h"
#include "tab/writer_queue.h"

namespace ssh {

using Bytes = tab::Bytes;

struct ChannelEvent {
  enum class Kind {
    Data,        // bytes from the peer; `extended` for the stderr stream
    Eof,         // the peer sends nothing more
    ExitStatus,  // the remote command ended with `exit_status`
    ExitSignal,  // the remote command was killed by `signal`
    Writable,    // the outgoing buffer has room again
    Closed,      // last event: the channel is gone
  };
  Kind kind = Kind::Data;
  Bytes bytes;
  bool extended = false;
  int exit_status = 0;
  std::string signal;
  bool lost = false;  // Closed: because the session ended
};

// A session channel with a pseudo-terminal and the user's shell.
struct ShellChannelRequest {
  std::string term = "xterm-256color";
  std::uint16_t cols = 80;
  std::uint16_t rows = 24;
};
// A session channel running a subsystem ("sftp").
struct SubsystemChannelRequest {
  std::string name;
};
// A TCP stream the server opens to `host`:`port` for us.
struct DirectTcpipChannelRequest {
  std::string host;
  std::uint16_t port = 0;
  std::string originator_host = "127.0.0.1";
  std::uint16_t originator_port = 0;
};

struct ChannelRequest {
  using Shell = ShellChannelRequest;
  using Subsystem = SubsystemChannelRequest;
  using DirectTcpip = DirectTcpipChannelRequest;
  std::variant<Shell, Subsystem, DirectTcpip> kind;
};

class Channel;

// The answer to open_channel: a channel, or why there is none. `refused`
// means the session is alive and only this channel was turned down (its
// text reads "channel open: …" or names the failed request); `lost` means
// the session ended (the connection then reconnects).
struct ChannelOpened {
  std::shared_ptr<Channel> channel;
  std::string error;
  bool lost = false;
  // Set when the server answered the open with a refusal.
  std::optional<ChannelRefusal> refusal;

  static ChannelOpened opened(std::shared_ptr<Channel> channel) { return {std::move(channel), "", false, std::nullopt}; }
  static ChannelOpened connection_lost() { return {nullptr, "connection lost", true, std::nullopt}; }
};

namespace detail {
struct ChannelShared;
}

class Channel {
 public:
  // Events queued before the actor stops reading this channel.
  static constexpr std::size_t EVENT_CAPACITY = 64;
  // Outgoing bytes buffered before `writable()` turns false.
  static constexpr std::size_t WRITE_LIMIT = 1 << 20;

  explicit Channel(std::shared_ptr<detail::ChannelShared> shared);
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  const tab::Receiver<ChannelEvent>& events() const;
  // The next event without waiting.
  std::optional<ChannelEvent> take();
  // The next event, waiting for it (until `deadline` when one is given);
  // none once the channel is closed and every event is taken.
  std::optional<ChannelEvent> next(std::optional<tab::Clock::time_point> deadline = std::nullopt);

  // True once the channel is closed and its last event was taken.
  bool ended() const { return ended_; }

  bool writable() const;
  // Queues bytes for the peer; false once the channel is closed.
  bool write(Bytes bytes);
  void send_eof();
  // A window change of a shell channel.
  void resize(std::uint16_t cols, std::uint16_t rows);
  void close();

 private:
  void taken();

  std::shared_ptr<detail::ChannelShared> shared_;
  bool ended_ = false;
};

namespace detail {

// The part of a channel that its consumer and the actor share. The actor is
// poked through `wake` whenever the consumer leaves work for it.
struct ChannelShared {
  ChannelShared(std::function<void()> wake_actor);

  std::function<void()> wake;
  tab::Sender<ChannelEvent> events_tx;
  tab::Receiver<ChannelEvent> events_rx;

  std::mutex mutex;
  std::deque<Bytes> outgoing;
  std::size_t outgoing_bytes = 0;
  bool eof_requested = false;
  bool close_requested = false;
  bool closed = false;  // the actor is done with it
  bool writable_wanted = false;
  std::optional<std::pair<std::uint16_t, std::uint16_t>> resize;

  // Set by the actor when the event queue was full; the consumer's next
  // take pokes the actor to read on.
  std::atomic<bool> paused{false};
};

}  // namespace detail

}  // namespace ssh
