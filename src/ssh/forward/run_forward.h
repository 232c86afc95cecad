#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "wire/decode/ssh_forward_config.h"
#include "ssh/clock.h"
#include "ssh/forward/forward_connections.h"
#include "tab/event_emitter.h"

namespace ssh {

// Transient accept failures (out of descriptors, a connection that was
// reset before it was taken) wait this long and accept again.
inline constexpr std::chrono::milliseconds ACCEPT_RETRY_PAUSE{100};

// Connections of one forward open at once, each with a thread of its own;
// clients past this are refused (their socket is closed at once) until one
// of the open connections ends.
inline constexpr std::size_t MAX_FORWARD_CONNECTIONS = 256;

// What the forwards of one session are given.
struct ForwardContext {
  std::int64_t host_id = 0;
  std::shared_ptr<tab::EventEmitter> emitter;
  std::shared_ptr<Clock> clock;  // the SOCKS request limit
  DirectTcpipOpener open;        // channels on the session the forward started with
};

// A local or dynamic forward at work: its listener, on a thread of its own.
// Dropping the task stops accepting and closes the listener; connections
// already accepted go on until their channel or socket ends.
class ForwardTask {
 public:
  struct Shared;
  explicit ForwardTask(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  ~ForwardTask();
  ForwardTask(const ForwardTask&) = delete;
  ForwardTask& operator=(const ForwardTask&) = delete;

 private:
  std::shared_ptr<Shared> shared_;
};

// Starts a local or dynamic forward (remote forwards are a request on the
// session, see ConnectionActor). Failures are reported with
// "ssh:port_forward_error"; the forward then stays down until the next
// session.
std::unique_ptr<ForwardTask> run_forward(const wire::SshForwardConfig& forward, const ForwardContext& context);

// "ssh:port_forward_error" for one forward, to every window.
void report_forward_error(const ForwardContext& context, std::optional<std::int64_t> forward_id,
                          const std::string& text);

}  // namespace ssh
