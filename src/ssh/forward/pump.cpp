#include "ssh/forward/pump.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace ssh {
namespace {

// What one read of the client's socket takes: two of the largest channel
// packets, so that the bytes go out in full packets and the connection's
// thread is woken once for every two of them rather than for every 8 KiB.
constexpr std::size_t PUMP_BUFFER = 65536;

// What the two directions tell each other.
struct PumpState {
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t writable_signals = 0;  // Writable events seen so far
  bool ending = false;
  bool socket_done = false;
  bool channel_done = false;
};

bool write_all(int fd, const Bytes& bytes) {
  for (std::size_t off = 0; off < bytes.size();) {
    const ssize_t n = ::send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    off += static_cast<std::size_t>(n);
  }
  return true;
}

// Socket to channel, on its own thread. The channel's outgoing buffer is
// bounded: past its limit this waits for the channel's Writable event,
// which the other direction passes on.
void socket_to_channel(int fd, Channel& channel, PumpState& state) {
  Bytes buffer(PUMP_BUFFER);
  for (;;) {
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      channel.close();
      return;
    }
    if (n == 0) {
      channel.send_eof();
      std::lock_guard lock(state.mutex);
      state.socket_done = true;
      // Both sides said all they had: the channel can close (after its
      // last bytes are written).
      if (state.channel_done) channel.close();
      return;
    }
    std::unique_lock lock(state.mutex);
    for (;;) {
      const std::uint64_t seen = state.writable_signals;
      if (state.ending) return;
      lock.unlock();
      if (channel.writable()) break;
      lock.lock();
      state.changed.wait(lock, [&] { return state.ending || state.writable_signals != seen; });
    }
    if (!channel.write(Bytes(buffer.begin(), buffer.begin() + n))) return;
  }
}

}  // namespace

void pump(int fd, std::shared_ptr<Channel> channel) {
  PumpState state;
  std::thread upstream;
  try {
    upstream = std::thread([&] { socket_to_channel(fd, *channel, state); });
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "[ssh] forwarded connection dropped: cannot start its thread: %s\n", e.what());
    ::close(fd);
    channel->close();
    return;
  }
  // Channel to socket, here.
  while (auto event = channel->next()) {
    if (event->kind == ChannelEvent::Kind::Data) {
      if (!write_all(fd, event->bytes)) break;
    } else if (event->kind == ChannelEvent::Kind::Eof) {
      ::shutdown(fd, SHUT_WR);
      std::lock_guard lock(state.mutex);
      state.channel_done = true;
      if (state.socket_done) channel->close();
    } else if (event->kind == ChannelEvent::Kind::Writable) {
      std::lock_guard lock(state.mutex);
      ++state.writable_signals;
      state.changed.notify_all();
    } else if (event->kind == ChannelEvent::Kind::Closed) {
      break;
    }
  }
  {
    std::lock_guard lock(state.mutex);
    state.ending = true;
    state.changed.notify_all();
  }
  // Wakes the socket reader if it still waits for the client.
  ::shutdown(fd, SHUT_RDWR);
  upstream.join();
  ::close(fd);
  channel->close();
}

}  // namespace ssh
