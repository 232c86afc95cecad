#pragma once

// A TCP relay on 127.0.0.1 between a client and a target port that can be
// paused: while paused it carries nothing in either direction and keeps
// every socket open, so the client sees a peer that went silent (a dead
// network) rather than one that closed. Retargeted, it sends the next
// connections to another server behind the same address.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace ssh_fixture {

class TcpRelay {
 public:
  explicit TcpRelay(std::uint16_t target_port);
  ~TcpRelay();
  TcpRelay(const TcpRelay&) = delete;
  TcpRelay& operator=(const TcpRelay&) = delete;

  std::uint16_t port() const { return port_; }
  // Connections accepted from now on go to `target_port`.
  void retarget(std::uint16_t target_port);
  void pause();
  void resume();

 private:
  void accept_loop();
  void carry(int from, int to);
  // Waits while paused; false once the relay is stopping.
  bool wait_running();

  std::atomic<std::uint16_t> target_port_;
  std::uint16_t port_ = 0;
  int listener_ = -1;
  int stop_fd_ = -1;
  std::mutex mutex_;
  std::condition_variable resumed_;
  bool paused_ = false;
  bool stopping_ = false;
  std::vector<int> sockets_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace ssh_fixture
