#pragma once

#include <atomic>

namespace ssh {

// An eventfd that other threads poke to wake a thread blocked in poll().
class WakeFd {
 public:
  WakeFd();
  ~WakeFd();
  WakeFd(const WakeFd&) = delete;
  WakeFd& operator=(const WakeFd&) = delete;

  int fd() const { return fd_; }
  void wake() const;
  // Clears the pending wake-ups.
  void drain() const;
  // Whether a drain since the last call cleared a wake-up. libssh polls
  // every descriptor of a session's event inside its channel reads, so a
  // wake-up can be drained there, before the loop that should serve it is
  // back in poll; the loop asks this before it waits.
  bool take_drained() const { return drained_.exchange(false); }

 private:
  int fd_;
  mutable std::atomic<bool> drained_{false};
};

}  // namespace ssh
