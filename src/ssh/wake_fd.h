#pragma once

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

 private:
  int fd_;
};

}  // namespace ssh
