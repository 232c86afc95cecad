#pragma once

// A TCP relay on 127.0.0.1 between a client and a target port that can be
// paused: while paused it carries nothing in either direction and keeps
// every socket open, so the client sees a peer that went silent (a dead
// network) rather than one that closed. It can also cut a connection at a
// chosen message of the client, and, retargeted, send the next connections
// to another server behind the same address.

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
  // From now on: once the client has sent something and the server has
  // answered, the client's next bytes are not passed on; the relay closes
  // that connection instead. So a channel open goes through and the
  // request the client makes on the new channel breaks the connection.
  void cut_at_client_reply();

 private:
  void accept_loop();
  void carry(int from, int to, bool from_client);
  // Notes bytes going one way; true when they are to be cut.
  bool cut_here(bool from_client);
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
  // The cut's progress: off, then waiting for the client's first
  // bytes, then for the server's answer, then for the bytes to cut.
  enum class CutStage { Off, ClientFirst, ServerAnswer, Cut } cut_stage_ = CutStage::Off;
  std::vector<int> sockets_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace ssh_fixture
