/*
 * Opens a pseudo-terminal and moves bytes through its master side. The master, reader and writer
 * each own a descriptor of the same non-blocking terminal and share one hang-up signal. Reads and
 * writes are tried first and wait in poll only when they would block, with the signal in the same
 * poll, so dropping the master wakes both.
 */
#include "tab/pty/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "tab/pty/pty_error.h"

namespace tab::pty {

namespace {

// Waits until `fd` is ready for `events` or the hang-up is raised; false
// for the hang-up or a poll failure.
bool wait_ready(int fd, short events, const HangupSignal& hangup) {
  pollfd fds[2] = {{fd, events, 0}, {hangup.fd(), POLLIN, 0}};
  for (;;) {
    // No time limit: only the descriptor, the hang-up or a failure ends the wait.
    const int n = ::poll(fds, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    // The hang-up is tested first, so it wins even when the descriptor is ready as well. An error
    // or hang-up state on the descriptor itself counts as ready, and the next read or write
    // reports it.
    if (n < 0 || (fds[1].revents & POLLIN)) return false;
    return true;
  }
}

// The copy shares the open file, and with it the non-blocking mode, but closes on exec so that
// started programs do not inherit it.
lib::Result<UniqueFd> duplicate(int fd, const char* what) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return pty_error(what, errno);
  return UniqueFd(copy);
}

winsize to_winsize(WindowSize size) {
  winsize ws{};
  ws.ws_row = size.rows;
  ws.ws_col = size.cols;
  ws.ws_xpixel = size.pixel_width;
  ws.ws_ypixel = size.pixel_height;
  return ws;
}

}  // namespace

// The hang-up is looked at only when a read would block, so output that is already waiting is
// delivered first. On Linux a master whose slave side is fully closed fails with EIO, which ends
// up as 0 here.
std::size_t PtyReader::read(std::span<std::uint8_t> buffer) {
  for (;;) {
    const ssize_t n = ::read(fd_.get(), buffer.data(), buffer.size());
    if (n > 0) return static_cast<std::size_t>(n);
    if (n == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EAGAIN || !wait_ready(fd_.get(), POLLIN, *hangup_)) return 0;
  }
}

bool PtyWriter::write_all(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
    if (n > 0) {
      // The terminal may take only part: of 10 bytes with 4 taken, the next round offers the other
      // 6. When the result is false, some bytes may already have gone out.
      bytes = bytes.subspan(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && wait_ready(fd_.get(), POLLOUT, *hangup_)) continue;
    return false;
  }
  return true;
}

PtyMaster::~PtyMaster() {
  // A moved-from master has no signal left, so the moves that build a PtyPair raise nothing.
  if (hangup_) hangup_->raise();
}

lib::Result<void> PtyMaster::resize(WindowSize size) const {
  const winsize ws = to_winsize(size);
  if (::ioctl(fd_.get(), TIOCSWINSZ, &ws) != 0) return pty_error("resize pty", errno);
  return {};
}

std::optional<pid_t> PtyMaster::foreground_process_group() const {
  const pid_t group = ::tcgetpgrp(fd_.get());
  if (group < 0) return std::nullopt;
  return group;
}

// The reader keeps its own descriptor and may outlive the master, so closing the master's
// descriptor alone would not end it.
lib::Result<PtyReader> PtyMaster::clone_reader() const {
  auto fd = duplicate(fd_.get(), "clone pty reader");
  if (!fd) return fd.error();
  return PtyReader(std::move(fd).value(), hangup_);
}

// Takes nothing away from the master: each call makes another duplicate.
lib::Result<PtyWriter> PtyMaster::take_writer() const {
  auto fd = duplicate(fd_.get(), "take pty writer");
  if (!fd) return fd.error();
  return PtyWriter(std::move(fd).value(), hangup_);
}

lib::Result<PtyPair> open_pty(WindowSize size) {
  auto hangup = HangupSignal::create();
  if (!hangup) return hangup.error();
  // Non-blocking, so reads and writes wait in poll where the hang-up can
  // reach them.
  UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (!master) return pty_error("open pty master", errno);
  if (::grantpt(master.get()) != 0) return pty_error("grant pty", errno);
  // The slave side cannot be opened until it is unlocked.
  if (::unlockpt(master.get()) != 0) return pty_error("unlock pty", errno);
  char name[128] = {};
  if (const int err = ::ptsname_r(master.get(), name, sizeof name); err != 0) return pty_error("name pty", err);
  UniqueFd slave(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!slave) return pty_error("open pty slave", errno);
  const winsize ws = to_winsize(size);
  // Set before the pair is handed out, so a program started on it sees the right size from the
  // start.
  if (::ioctl(master.get(), TIOCSWINSZ, &ws) != 0) return pty_error("size pty", errno);
  return PtyPair{PtyMaster(std::move(master), std::move(hangup).value()), std::move(slave)};
}

}  // namespace tab::pty
