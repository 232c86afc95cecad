/*
 * Turns an eventfd counter into a wake-up signal: wake() adds one, and drain() reads the sum,
 * which resets it to zero, and records that for take_drained().
 */
#include "ssh/wake_fd.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <system_error>

namespace ssh {

// Non-blocking, so drain() returns at once when no wake-up is pending.
WakeFd::WakeFd() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

WakeFd::~WakeFd() { ::close(fd_); }

void WakeFd::wake() const {
  const std::uint64_t one = 1;
  (void)!::write(fd_, &one, sizeof one);
}

void WakeFd::drain() const {
  std::uint64_t count = 0;
  if (::read(fd_, &count, sizeof count) > 0 && count > 0) drained_.store(true);
}

}  // namespace ssh
