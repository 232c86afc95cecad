/*
 * Serves single forwarded connections on blocking threads. A local forward's socket first gets an
 * SSH channel, a remote forward's channel first gets a TCP connection; either pair then goes to
 * pump, which returns when the connection is over and closes both ends. Where the first step
 * fails, the end already held is closed here.
 */
#include "ssh/forward/forward_connections.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>

#include "lib/debug_quote.h"
#include "ssh/connect_attempt.h"
#include "ssh/forward/pump.h"
#include "ssh/tcp_connect.h"
#include "tab/detached_thread.h"

namespace ssh {
namespace {

// Waits for one socket on the steady clock; there is nothing else to watch.
class SocketWaiter final : public IoWaiter {
 public:
  TimePoint now() const override { return std::chrono::steady_clock::now(); }
  Outcome wait(int fd, short events, std::optional<TimePoint> deadline) override {
    // Without a deadline, -1 makes poll wait with no limit.
    int timeout = -1;
    if (deadline) {
      // Rounded up so that the wait does not end just short of the deadline; a passed deadline
      // gives 0, a poll that only checks.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now()).count();
      timeout = static_cast<int>(std::max<long long>(left, 0));
    }
    pollfd p{fd, events, 0};
    // A negative fd watches nothing and just sleeps out the timeout.
    const int n = ::poll(&p, fd >= 0 ? 1 : 0, timeout);
    if (n > 0) return Outcome::Ready;
    if (n == 0) return Outcome::TimedOut;
    return Outcome::Woken;
  }
};

}  // namespace

ChannelOpened open_direct_tcpip(const DirectTcpipOpener& open, const std::string& host, std::uint16_t port) {
  auto [tx, rx] = tab::bounded<ChannelOpened>(1);
  open(ChannelRequest::DirectTcpip{host, port, "127.0.0.1", 0},
       [tx = tx](ChannelOpened opened) { (void)tx.try_send(std::move(opened)); });
  // Drops this function's own sender: if the opener discards its callback unanswered, no sender is
  // left and recv returns empty instead of waiting forever.
  tx.reset();
  if (auto opened = rx.recv()) return std::move(*opened);
  return ChannelOpened::connection_lost();
}

// A failed start is logged here, so a caller may ignore the result.
bool start_forward_thread(std::function<void()> body) {
  const auto started = tab::start_detached_thread("ssh-forward", std::move(body), "start forward thread");
  if (!started) std::fprintf(stderr, "[ssh] %s\n", lib::to_string(started.error()).c_str());
  return static_cast<bool>(started);
}

void serve_local_forward_conn(const DirectTcpipOpener& open, const std::string& host, std::uint16_t port, int fd,
                              const OpenFailed& failed) {
  ChannelOpened opened = open_direct_tcpip(open, host, port);
  if (!opened.channel) {
    // The error may carry the server's own words.
    std::fprintf(stderr, "[ssh] direct-tcpip open failed: %s\n", lib::escape_controls(opened.error).c_str());
    ::close(fd);
    failed(opened);
    return;
  }
  pump(fd, std::move(opened.channel));
}

void serve_remote_forward_channel(const std::string& host, std::uint16_t port, std::shared_ptr<Channel> channel) {
  SocketWaiter waiter;
  auto dialled = tcp_connect(host, port, waiter.now() + CONNECT_LIMIT, waiter);
  if (auto* failed = std::get_if<TcpFailed>(&dialled)) {
    std::fprintf(stderr, "[ssh] remote forward target %s:%u dial failed: %s\n", host.c_str(), port,
                 failed->description.c_str());
    channel->close();
    return;
  }
  const int fd = std::get<TcpConnected>(dialled).fd;
  // The pump reads and writes with waits of its own.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  pump(fd, std::move(channel));
}

}  // namespace ssh
