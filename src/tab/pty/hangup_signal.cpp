#include "tab/pty/hangup_signal.h"

#include <sys/eventfd.h>

#include <cerrno>
#include <cstdint>

#include "tab/pty/pty_error.h"

namespace tab::pty {

lib::Result<std::shared_ptr<HangupSignal>> HangupSignal::create() {
  const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) return pty_error("create hang-up eventfd", errno);
  return std::shared_ptr<HangupSignal>(new HangupSignal(UniqueFd(fd)));
}

void HangupSignal::raise() {
  const std::uint64_t one = 1;
  // A full counter already wakes every poller, so a failed write loses nothing.
  [[maybe_unused]] const auto n = ::write(fd_.get(), &one, sizeof one);
}

}  // namespace tab::pty
