/*
 * Takes one accepted client socket from SOCKS5 negotiation to a running tunnel. The request loop
 * carries bytes between the socket and the I/O-free Socks5Handshake until that holds a
 * destination; the channel is then opened, the client answered, and both ends go to pump. The
 * failure paths before the pump each log one line and close the socket here.
 */
#include "ssh/forward/serve_socks5.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "lib/app_error.h"
#include "lib/debug_quote.h"
#include "ssh/fd_wait.h"
#include "ssh/forward/pump.h"
#include "ssh/forward/socks5_handshake.h"

namespace ssh {
namespace {

// The reason a write failed, or none.
std::optional<std::string> send_all(int fd, const std::vector<std::uint8_t>& bytes) {
  for (std::size_t off = 0; off < bytes.size();) {
    // MSG_NOSIGNAL makes a client that has gone away show up as an EPIPE error; a SIGPIPE would by
    // default end the whole process.
    const ssize_t n = ::send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::string(n == 0 ? "write zero" : std::strerror(errno));
    off += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

// Runs the exchange up to the CONNECT request; the failure text otherwise.
std::optional<std::string> read_request(int fd, Socks5Handshake& socks, TimePoint deadline, Clock& clock) {
  // A method list or domain is at most 255 bytes, so the largest field fits in one read.
  std::uint8_t buffer[256];
  while (socks.wanted() > 0) {
    // The deadline is one fixed point in time, so a client that trickles single bytes does not
    // extend it.
    const FdWait waited = wait_ready(fd, POLLIN, deadline, clock);
    if (waited == FdWait::TimedOut) return socks.read_failure("timed out");
    if (waited == FdWait::Failed) return socks.read_failure(std::strerror(errno));
    const ssize_t n = ::recv(fd, buffer, std::min(socks.wanted(), sizeof buffer), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return socks.read_failure(std::strerror(errno));
    if (n == 0) return socks.read_failure("early eof");
    socks.feed({buffer, static_cast<std::size_t>(n)});
    const auto reply = socks.take_reply();
    // Most steps leave no reply, and send_all then returns without touching the socket. The
    // handshake's own failure is checked first, so its text wins over a write error.
    const auto failed_write = send_all(fd, reply);
    if (socks.stage() == Socks5Handshake::Stage::Failed) return socks.failure();
    // Error replies go out on a best-effort basis; the method choice must.
    if (failed_write) return "socks write greeting reply: " + *failed_write;
  }
  return std::nullopt;
}

// The text carries the client's destination and the server's words.
void log_failure(const std::string& text) {
  std::fprintf(stderr, "[ssh] socks5 connection failed: %s\n",
               lib::escape_controls(lib::to_string(lib::AppError::Ssh{text})).c_str());
}

}  // namespace

std::uint8_t socks5_open_failure_reply(const ChannelOpened& opened) {
  return opened.refusal && opened.refusal->name_unresolved() ? SOCKS_HOST_UNREACHABLE : SOCKS_CONNECTION_REFUSED;
}

void serve_socks5_conn(int fd, const DirectTcpipOpener& open, Clock& clock, const OpenFailed& failed) {
  Socks5Handshake socks;
  if (auto failure = read_request(fd, socks, clock.now() + SOCKS_REQUEST_LIMIT, clock)) {
    log_failure(*failure);
    ::close(fd);
    return;
  }
  ChannelOpened opened = open_direct_tcpip(open, socks.host(), socks.port());
  if (!opened.channel) {
    (void)send_all(fd, socks5_reply(socks5_open_failure_reply(opened)));
    log_failure("direct-tcpip " + socks.host() + ":" + std::to_string(socks.port()) + ": " + opened.error);
    ::close(fd);
    failed(opened);
    return;
  }
  // This `failed` is the write error and hides the callback of the same name: a lost success reply
  // is logged but not told to the callback.
  if (auto failed = send_all(fd, socks5_reply(SOCKS_SUCCEEDED))) {
    log_failure("socks success reply: " + *failed);
    // The channel is already open and pump will not run, so it has to be closed here.
    opened.channel->close();
    ::close(fd);
    return;
  }
  pump(fd, std::move(opened.channel));
}

}  // namespace ssh
