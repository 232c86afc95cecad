/*
 * Forwards TCP bytes between clients and a loopback port, with one accepting thread and two
 * copying threads per connection, one for each direction. accept_loop pairs an accepted client
 * with a new connection to the current target and starts carry both ways; carry asks wait_running
 * and cut_here before it passes bytes on. One mutex guards the pause, stop and cut state that the
 * test's thread shares with these threads. Shutdown depends on order: wake the threads, join them,
 * then close the sockets.
 */
#include "tests/ssh_fixture/tcp_relay.h"

#include "tests/ssh_fixture/sshd_fixture.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>

namespace ssh_fixture {
TcpRelay::TcpRelay(std::uint16_t target_port) : target_port_(target_port) {
  listener_ = listen_on_loopback(port_);
  stop_fd_ = ::eventfd(0, EFD_CLOEXEC);
  acceptor_ = std::thread([this] { accept_loop(); });
}

TcpRelay::~TcpRelay() {
  {
    // Set under the mutex, so that a copier between testing its wait condition and going to sleep
    // cannot miss the notification below.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  resumed_.notify_all();
  const std::uint64_t one = 1;
  (void)::write(stop_fd_, &one, sizeof one);
  // Once the acceptor has ended, nothing adds to sockets_ or threads_, so both can be walked
  // without the mutex.
  acceptor_.join();
  // Shutdown wakes copiers blocked in read or send. Closing waits for the joins, or a copier could
  // use a descriptor number already given to something else.
  for (int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
  for (std::thread& t : threads_) t.join();
  for (int fd : sockets_) ::close(fd);
  ::close(listener_);
  ::close(stop_fd_);
}

void TcpRelay::pause() {
  std::lock_guard lock(mutex_);
  paused_ = true;
}

void TcpRelay::retarget(std::uint16_t target_port) { target_port_.store(target_port); }

void TcpRelay::resume() {
  {
    std::lock_guard lock(mutex_);
    paused_ = false;
  }
  resumed_.notify_all();
}

void TcpRelay::cut_at_client_reply() {
  std::lock_guard lock(mutex_);
  cut_stage_ = CutStage::ClientFirst;
}

bool TcpRelay::cut_here(bool from_client) {
  std::lock_guard lock(mutex_);
  // Client, server, client gives false, false, true. Repeated bytes from the same side do not
  // advance the stage, and the stage belongs to the relay, not to one connection.
  switch (cut_stage_) {
    case CutStage::ClientFirst:
      if (from_client) cut_stage_ = CutStage::ServerAnswer;
      return false;
    case CutStage::ServerAnswer:
      if (!from_client) cut_stage_ = CutStage::Cut;
      return false;
    case CutStage::Cut:
      if (!from_client) return false;
      cut_stage_ = CutStage::Off;
      return true;
    case CutStage::Off: return false;
  }
  return false;
}

bool TcpRelay::wait_running() {
  std::unique_lock lock(mutex_);
  resumed_.wait(lock, [this] { return !paused_ || stopping_; });
  return !stopping_;
}

void TcpRelay::accept_loop() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN)) return;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    const int target = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = loopback_address(target_port_.load());
    if (::connect(target, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(client);
      ::close(target);
      continue;
    }
    std::lock_guard lock(mutex_);
    sockets_.push_back(client);
    sockets_.push_back(target);
    threads_.emplace_back([this, client, target] { carry(client, target, true); });
    threads_.emplace_back([this, client, target] { carry(target, client, false); });
  }
}

void TcpRelay::carry(int from, int to, bool from_client) {
  std::array<char, 16384> buffer{};
  for (;;) {
    if (!wait_running()) return;
    const ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n <= 0) {
      ::shutdown(to, SHUT_WR);
      return;
    }
    // Bytes read just before a pause are held back too.
    if (!wait_running()) return;
    if (cut_here(from_client)) {
      ::shutdown(from, SHUT_RDWR);
      ::shutdown(to, SHUT_RDWR);
      return;
    }
    for (ssize_t off = 0; off < n;) {
      // A client that has gone fails the write instead of killing the test.
      const ssize_t w = ::send(to, buffer.data() + off, static_cast<std::size_t>(n - off), MSG_NOSIGNAL);
      if (w <= 0) return;
      off += w;
    }
  }
}

}  // namespace ssh_fixture
