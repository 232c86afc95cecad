// Bytes through a local port forward to a local sshd: a download (the
// target sends N MiB and closes) and an upload (the client sends N MiB, the
// target answers once it has them all), through our forward and through
// OpenSSH's `ssh -L` to the same server, alternating, best of N.
//
//   bench_ssh_forward [--mib N] [--repeat N]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/ssh_bench_support.h"
#include "ssh/pooled_connection.h"
#include "tests/ssh_fixture/sshd_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using ssh_fixture::Sshd;

// 64 KiB, the most that one recv or send below moves.
constexpr std::size_t BLOCK = 1 << 16;

// A target on its own thread: `serve` runs for every connection.
class Target {
 public:
  explicit Target(std::function<void(int)> serve) : serve_(std::move(serve)) {
    // Close-on-exec keeps the listener out of the ssh client that is forked and executed later.
    // Port 0 lets the kernel choose a free port, which getsockname then reads back.
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = ssh_fixture::loopback_address(0);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, when the socket already listens: a client that connects before the first
    // accept waits in the backlog.
    thread_ = std::thread([this] {
      // Connections are served one at a time, and the loop ends when accept fails. The loop closes
      // fd after serve_ returns, so serve_ must not; for a download that close is the end of the
      // stream the client waits for.
      for (int fd; (fd = ::accept(listener_, nullptr, nullptr)) >= 0;) {
        serve_(fd);
        ::close(fd);
      }
    });
  }
  // The shutdown wakes an accept that is blocked, which closing alone would not do on Linux, and
  // the join would then hang. A connection still being served is finished first.
  ~Target() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  std::uint16_t port() const { return port_; }

 private:
  std::function<void(int)> serve_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

std::size_t drain(int fd) {
  std::vector<char> buffer(BLOCK);
  std::size_t total = 0;
  // Ends on the peer's end of stream and on an error alike, so only the total tells a caller
  // whether everything came.
  for (ssize_t n; (n = ::recv(fd, buffer.data(), buffer.size(), 0)) > 0;) total += static_cast<std::size_t>(n);
  return total;
}

void send_bytes(int fd, std::size_t total) {
  std::vector<char> block(BLOCK, 'x');
  for (std::size_t sent = 0; sent < total;) {
    // send may take less than it is offered, so the loop goes by what it took; 100000 bytes need
    // at least two calls, of 65536 and 34464. MSG_NOSIGNAL turns a closed connection into an error
    // return instead of a SIGPIPE that would end the process.
    const ssize_t n = ::send(fd, block.data(), std::min(block.size(), total - sent), MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

// Seconds `run` took, or none when it failed.
std::optional<double> seconds(const std::function<bool()>& run) {
  const auto start = Clock::now();
  if (!run()) return std::nullopt;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::optional<double> download(std::uint16_t port, std::size_t total) {
  // The time includes connecting, and with it whatever the forward does to open its way to the
  // target.
  return seconds([&] {
    const int fd = ssh_fixture::connect_loopback(port);
    if (fd < 0) return false;
    const std::size_t got = drain(fd);
    ::close(fd);
    if (got != total) std::fprintf(stderr, "download came short: %zu of %zu bytes\n", got, total);
    // A stream cut short would look like a fast run, so it counts as failed and yields no time.
    return got == total;
  });
}

std::optional<double> upload(std::uint16_t port, std::size_t total) {
  return seconds([&] {
    const int fd = ssh_fixture::connect_loopback(port);
    if (fd < 0) return false;
    send_bytes(fd, total);
    ::shutdown(fd, SHUT_WR);
    char answer = 0;
    // A send returns once the kernel has the bytes, with many of them still on their way. The
    // half-close before this ends the target's drain while leaving this direction open, and its
    // one byte back shows that the stream has got through.
    const bool answered = ::recv(fd, &answer, 1, 0) == 1;
    ::close(fd);
    if (!answered) std::fprintf(stderr, "upload got no answer\n");
    return answered;
  });
}

wire::SshForwardConfig local_forward(std::uint16_t bind_port, std::uint16_t target_port) {
  // The sshd opens the target address from its own side; it runs on this machine, so the loopback
  // address serves for both ends.
  return {std::nullopt, wire::SshForwardKind::Local, "127.0.0.1", bind_port, "127.0.0.1", target_port};
}

// `ssh -L` for both targets, stopped when this goes.
class OpenSshForwards {
 public:
  OpenSshForwards(const Sshd& sshd, std::uint16_t down, std::uint16_t down_target, std::uint16_t up,
                  std::uint16_t up_target)
      : pid_(::fork()) {
    if (pid_ == 0) {
      // Only the child gets here, and it never returns from this call, so it cannot run on into
      // main with copies of the parent's objects. -N asks for no remote command, only the
      // forwards.
      ssh_bench::exec_openssh(sshd, {"-N", "-L", std::to_string(down) + ":127.0.0.1:" + std::to_string(down_target),
                                     "-L", std::to_string(up) + ":127.0.0.1:" + std::to_string(up_target)});
    }
  }
  ~OpenSshForwards() {
    // After a failed fork pid_ is -1, and kill with -1 would signal every process this user may
    // signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  // A copy would signal and wait for the same child twice.
  OpenSshForwards(const OpenSshForwards&) = delete;
  OpenSshForwards& operator=(const OpenSshForwards&) = delete;

 private:
  pid_t pid_;
};

// The fastest of the runs so far; false once one failed.
bool keep_best(double& best, std::optional<double> run) {
  if (!run) return false;
  best = std::min(best, *run);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int mib = ssh_bench::flag_value(argc, argv, "mib", 256);
  const int repeat = ssh_bench::flag_value(argc, argv, "repeat", 3);
  // Widened before the shift: 2048 MiB is 2^31 bytes, which an int cannot hold.
  const std::size_t total = static_cast<std::size_t>(mib) << 20;
  // Both targets and total are declared before the connections that use them, so they outlive
  // them. The threads read total by reference.
  Target source([&](int fd) { send_bytes(fd, total); });
  Target sink([&](int fd) {
    drain(fd);
    (void)::send(fd, "k", 1, MSG_NOSIGNAL);
  });
  Sshd sshd(ssh_fixture::one_host_key("ed25519"));

  const std::uint16_t ours_down = ssh_fixture::free_port(), ours_up = ssh_fixture::free_port();
  wire::SshConnectConfig config = ssh_bench::key_login(sshd);
  config.forwards = {local_forward(ours_down, source.port()), local_forward(ours_up, sink.port())};
  // One connection carries both forwards, as the single ssh process below does.
  ssh::PooledConnection conn(config, ssh::ConnectionServices{nullptr, ssh::new_host_key_prompts(), ssh::steady_clock()});
  std::promise<bool> connected;
  // The promise turns the callback into something main can block on. It can be set only once, so
  // the callback must come just once.
  conn.ensure_connected([&](lib::Result<std::uint64_t> r) { connected.set_value(static_cast<bool>(r)); });
  // A login that succeeded does not yet mean that the ports listen, so both are waited for. The ||
  // skips those waits when the login failed.
  if (!connected.get_future().get() || !ssh_fixture::wait_loopback_listening(ours_down) || !ssh_fixture::wait_loopback_listening(ours_up)) {
    std::fprintf(stderr, "our forward did not come up\n");
    return 1;
  }
  // Chosen only now, when our forward already holds its two ports.
  const std::uint16_t ssh_down = ssh_fixture::free_port(), ssh_up = ssh_fixture::free_port();
  const OpenSshForwards openssh(sshd, ssh_down, source.port(), ssh_up, sink.port());
  // The child reports nothing back, so a listening port is the sign that its login worked; a
  // client that could not be started shows up here too.
  if (!ssh_fixture::wait_loopback_listening(ssh_down) || !ssh_fixture::wait_loopback_listening(ssh_up)) {
    std::fprintf(stderr, "ssh -L did not come up\n");
    return 1;
  }

  // Even places are ours and odd ones ssh's: 0 and 1 for download, 2 and 3 for upload, which is
  // how row r below finds its pair at 2 * r and 2 * r + 1.
  double best[4] = {1e30, 1e30, 1e30, 1e30};
  for (int i = 0; i < repeat; ++i) {
    // Ours and ssh take turns within each round, so a slow change in the machine's load falls on
    // both. The && keeps that order and stops at the first failure.
    const bool ran = keep_best(best[0], download(ours_down, total)) && keep_best(best[1], download(ssh_down, total)) &&
                     keep_best(best[2], upload(ours_up, total)) && keep_best(best[3], upload(ssh_up, total));
    if (!ran) return 1;
  }
  std::printf("%-22s %14s %14s %8s\n", "", "tolmo", "ssh -L", "ratio");
  const char* rows[] = {"download", "upload"};
  for (int r = 0; r < 2; ++r) {
    // mib is an int, but the division is by a double, so nothing is cut off. 256 MiB in 0.5 s
    // against 0.64 s gives 512.0, 400.0 and 128%; above 100% ours is faster.
    const double ours = mib / best[2 * r], theirs = mib / best[2 * r + 1];
    std::printf("%-9s %4d MiB     %9.1f MiB/s %9.1f MiB/s %7.0f%%\n", rows[r], mib, ours, theirs, 100 * ours / theirs);
  }
  return 0;
}
