/*
 * Polls one descriptor against a deadline on a given clock, next to a second descriptor that the
 * clock's watch callback wakes so that the time is read again.
 */
#include "ssh/fd_wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "ssh/wake_fd.h"

namespace ssh {

FdWait wait_ready(int fd, short events, TimePoint deadline, Clock& clock) {
  WakeFd jumped;
  const std::uint64_t watch = clock.watch([&jumped] { jumped.wake(); });
  FdWait outcome = FdWait::TimedOut;
  for (;;) {
    const TimePoint now = clock.now();
    if (now >= deadline) break;
    // Rounded up: 0.4 ms left waits 1 ms, where 0 would spin. The cap only shortens one round, as
    // the loop rechecks the clock.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    pollfd fds[2] = {{fd, events, 0}, {jumped.fd(), POLLIN, 0}};
    const int n = ::poll(fds, 2, static_cast<int>(std::clamp<long long>(left, 0, 60'000)));
    if (n < 0 && errno != EINTR) {
      outcome = FdWait::Failed;
      break;
    }
    if (n > 0 && fds[0].revents != 0) {
      outcome = FdWait::Ready;
      break;
    }
    if (n > 0 && (fds[1].revents & POLLIN)) jumped.drain();
  }
  // The callback refers to `jumped`, so it must go before that does.
  clock.unwatch(watch);
  return outcome;
}

}  // namespace ssh
