#include "ssh/forward/run_forward.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "wire/events/event_names.h"
#include "lib/app_error.h"
#include "ssh/emit_event.h"
#include "ssh/forward/serve_socks5.h"
#include "ssh/forward/tcp_listener.h"
#include "ssh/wake_fd.h"

namespace ssh {

struct ForwardTask::Shared {
  WakeFd stop;
  std::atomic<bool> stopping{false};
  // Connections being served; they may outlive the task.
  std::atomic<std::size_t> connections{0};
};

ForwardTask::~ForwardTask() {
  shared_->stopping.store(true);
  shared_->stop.wake();
}

namespace {

using Kind = wire::SshForwardKind;

bool transient_accept_error(int error) { return error == EMFILE || error == ENFILE || error == ECONNABORTED; }

// Waits for a client or the stop; false once stopping.
bool wait_for_client(int listener, const ForwardTask::Shared& shared) {
  pollfd fds[2] = {{listener, POLLIN, 0}, {shared.stop.fd(), POLLIN, 0}};
  while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
  }
  return !shared.stopping.load();
}

// Sleeps `pause` unless stopped meanwhile; false once stopping.
bool pause_for(const ForwardTask::Shared& shared, std::chrono::milliseconds pause) {
  pollfd fd{shared.stop.fd(), POLLIN, 0};
  (void)::poll(&fd, 1, static_cast<int>(pause.count()));
  return !shared.stopping.load();
}

// Serves one accepted client on a thread of its own, or refuses it when the
// forward has all the connections it may have. `refusing` keeps the log to
// one line per stretch of refusals.
void admit(int fd, const std::string& address, const std::shared_ptr<ForwardTask::Shared>& shared,
           const std::function<void(int)>& serve, bool& refusing) {
  // Only this thread adds connections, so the count cannot pass the cap.
  if (shared->connections.load() >= MAX_FORWARD_CONNECTIONS) {
    if (!refusing) {
      std::fprintf(stderr, "[ssh] forward on %s refuses new connections: %zu are open already\n", address.c_str(),
                   MAX_FORWARD_CONNECTIONS);
    }
    refusing = true;
    ::close(fd);
    return;
  }
  refusing = false;
  ++shared->connections;
  const bool started = start_forward_thread([serve, fd, shared] {
    serve(fd);
    --shared->connections;
  });
  if (started) return;
  --shared->connections;
  ::close(fd);
}

// Accepts until stopped or a lasting failure, which it answers.
std::optional<std::string> accept_loop(int listener, const std::string& address,
                                       const std::shared_ptr<ForwardTask::Shared>& shared,
                                       const std::function<void(int)>& serve) {
  bool refusing = false;
  for (;;) {
    if (!wait_for_client(listener, *shared)) return std::nullopt;
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
      admit(fd, address, shared, serve, refusing);
      continue;
    }
    const int error = errno;
    if (error == EINTR || error == EAGAIN) continue;
    if (!transient_accept_error(error)) return "accept: " + std::string(std::strerror(error));
    // The client waits in the backlog meanwhile.
    if (!pause_for(*shared, ACCEPT_RETRY_PAUSE)) return std::nullopt;
  }
}

// A server that will not open forwarded channels at all (forwarding off,
// one session per connection) fails every client alike: the forward says so
// once, not once per client. A target that fails one client is only logged.
OpenFailed refusal_report(const wire::SshForwardConfig& forward, const ForwardContext& context) {
  auto told = std::make_shared<std::atomic<bool>>(false);
  return [context, id = forward.id, told](const ChannelOpened& opened) {
    if (!opened.refusal || !opened.refusal->refuses_kind() || told->exchange(true)) return;
    report_forward_error(context, id, opened.error);
  };
}

std::function<void(int)> server_of(const wire::SshForwardConfig& forward, const ForwardContext& context) {
  OpenFailed failed = refusal_report(forward, context);
  if (forward.kind == Kind::Dynamic) {
    return [open = context.open, clock = context.clock, failed](int fd) { serve_socks5_conn(fd, open, *clock, failed); };
  }
  return [open = context.open, host = *forward.target_host, port = *forward.target_port, failed](int fd) {
    serve_local_forward_conn(open, host, port, fd, failed);
  };
}

void listen_and_serve(const wire::SshForwardConfig& forward, const ForwardContext& context,
                      const std::shared_ptr<ForwardTask::Shared>& shared) {
  const std::string address = forward.bind_host + ":" + std::to_string(forward.bind_port);
  auto bound = bind_listener(forward.bind_host, forward.bind_port);
  if (auto* error = std::get_if<std::string>(&bound)) {
    return report_forward_error(context, forward.id, "bind " + address + ": " + *error);
  }
  const TcpListener listener = std::get<TcpListener>(bound);
  if (forward.kind == Kind::Dynamic) {
    std::fprintf(stderr, "[ssh] dynamic (SOCKS5) forward listening on %s\n", address.c_str());
    // SOCKS asks for no password: anyone who can reach the address can use
    // the connection. The user chose the address; say what it means.
    if (!listener.loopback) {
      std::fprintf(stderr, "[ssh] dynamic (SOCKS5) forward on %s accepts connections from other machines\n",
                   address.c_str());
    }
  } else {
    std::fprintf(stderr, "[ssh] local forward listening on %s → %s:%u\n", address.c_str(),
                 forward.target_host->c_str(), *forward.target_port);
  }
  auto failure = accept_loop(listener.fd, address, shared, server_of(forward, context));
  ::close(listener.fd);
  if (failure) report_forward_error(context, forward.id, *failure);
}

}  // namespace

void report_forward_error(const ForwardContext& context, std::optional<std::int64_t> forward_id,
                          const std::string& text) {
  emit_to_all(context.emitter, wire::events::SSH_PORT_FORWARD_ERROR,
              wire::PortForwardErrorEvent{context.host_id, forward_id, lib::to_string(lib::AppError::Ssh{text})});
}

std::unique_ptr<ForwardTask> run_forward(const wire::SshForwardConfig& forward, const ForwardContext& context) {
  if (forward.kind == Kind::Local) {
    const char* missing = !forward.target_host ? "local forward missing target_host"
                          : !forward.target_port ? "local forward missing target_port"
                                                 : nullptr;
    if (missing != nullptr) {
      report_forward_error(context, forward.id, missing);
      return nullptr;
    }
  }
  auto shared = std::make_shared<ForwardTask::Shared>();
  const bool started = start_forward_thread([forward, context, shared] { listen_and_serve(forward, context, shared); });
  if (!started) return nullptr;
  return std::make_unique<ForwardTask>(std::move(shared));
}

}  // namespace ssh
