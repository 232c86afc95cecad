#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "tab/pty_threads.h"

namespace tab {
namespace {

// A program's output with no line feeds, so the terminal hands it over
// unchanged.
Bytes pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>('a' + (i * 7 + i / 26) % 26);
  return bytes;
}

// Writes everything into the slave side without blocking, noting when the
// terminal has no room while the output channel is full: the program is
// being held back by a reader that waits for the channel.
class Program {
 public:
  Program(pty::UniqueFd slave, const Bytes& output, std::function<bool()> channel_full)
      : slave_(std::move(slave)), channel_full_(std::move(channel_full)), thread_([this, &output] { run(output); }) {}
  ~Program() { thread_.join(); }

  // True once the program had to wait for room; false when it wrote
  // everything without ever waiting.
  bool wait_until_held_back() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return held_back_ || finished_; });
    return held_back_;
  }

 private:
  void run(const Bytes& output) {
    ::fcntl(slave_.get(), F_SETFL, ::fcntl(slave_.get(), F_GETFL) | O_NONBLOCK);
    for (std::size_t at = 0; at < output.size();) {
      const ssize_t n = ::write(slave_.get(), output.data() + at, output.size() - at);
      if (n > 0) {
        at += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EAGAIN) {
        wait_for_room();
      } else if (!(n < 0 && errno == EINTR)) {
        break;
      }
    }
    slave_.reset();
    note(finished_);
  }

  // The reader may fill the channel only after a look at it (it was between
  // a read and its send), so the look is repeated while there is no room.
  void wait_for_room() {
    pollfd room{slave_.get(), POLLOUT, 0};
    do {
      if (channel_full_()) note(held_back_);
    } while (::poll(&room, 1, 10) == 0);
  }

  void note(bool& flag) {
    std::lock_guard lock(mutex_);
    flag = true;
    cv_.notify_all();
  }

  pty::UniqueFd slave_;
  std::function<bool()> channel_full_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool held_back_ = false;
  bool finished_ = false;
  std::thread thread_;
};

// Nobody takes output from the channel until the program has been made to
// wait: the reader must have stopped reading behind the full channel rather
// than dropping or piling up output. Then every byte arrives, in order, in
// chunks of at most 8192 bytes, followed by the end marker.
TEST(PtyReader, HoldsTheProgramBackBehindAFullChannelAndLosesNothing) {
  auto pair = pty::open_pty({24, 80, 0, 0});
  ASSERT_TRUE(pair) << lib::to_string(pair.error());
  auto reader = pair.value().master.clone_reader();
  ASSERT_TRUE(reader) << lib::to_string(reader.error());
  auto [output, received] = bounded<TerminalOutput>(OUTPUT_CHANNEL_CAPACITY);
  // Chunks go back to be filled again, as the tab thread hands them back.
  auto [spare, spares] = bounded<Bytes>(SPARE_CHUNKS);
  std::thread reading(pty_reader_thread, std::move(output), std::cref(spares), std::move(reader).value());

  // Far more than the channel and the terminal's own buffer hold together.
  const Bytes written = pattern(4 * OUTPUT_CHANNEL_CAPACITY * READ_CHUNK);
  Bytes arrived;
  std::optional<TerminalOutput> next;
  {
    Program program(std::move(pair.value().slave), written,
                    [&received] { return received.len() == OUTPUT_CHANNEL_CAPACITY; });
    ASSERT_TRUE(program.wait_until_held_back());
    while ((next = received.recv()) && !next->is_end()) {
      EXPECT_LE(next->chunk->size(), READ_CHUNK);
      arrived.insert(arrived.end(), next->chunk->begin(), next->chunk->end());
      (void)spare.try_send(std::move(*next->chunk));
    }
  }
  reading.join();
  ASSERT_TRUE(next) << "the end marker follows the output";
  EXPECT_EQ(arrived.size(), written.size());
  EXPECT_TRUE(arrived == written);
}

// A buffer handed back is the one the next chunk arrives in.
TEST(PtyReader, ReadsIntoTheBuffersHandedBack) {
  auto pair = pty::open_pty({24, 80, 0, 0});
  ASSERT_TRUE(pair) << lib::to_string(pair.error());
  auto reader = pair.value().master.clone_reader();
  ASSERT_TRUE(reader) << lib::to_string(reader.error());
  auto [output, received] = bounded<TerminalOutput>(OUTPUT_CHANNEL_CAPACITY);
  auto [spare, spares] = bounded<Bytes>(SPARE_CHUNKS);
  Bytes handed_back(READ_CHUNK);
  const std::uint8_t* const place = handed_back.data();
  ASSERT_EQ(spare.try_send(std::move(handed_back)), TrySendStatus::Sent);
  std::thread reading(pty_reader_thread, std::move(output), std::cref(spares), std::move(reader).value());
  const Bytes written = pattern(100);
  ASSERT_EQ(::write(pair.value().slave.get(), written.data(), written.size()), 100);
  std::optional<TerminalOutput> first = received.recv();
  pair.value().slave.reset();
  while (auto rest = received.recv()) {
    if (rest->is_end()) break;
  }
  reading.join();
  ASSERT_TRUE(first && !first->is_end());
  EXPECT_EQ(first->chunk->data(), place);
  EXPECT_EQ(*first->chunk, Bytes(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(first->chunk->size())));
}

}  // namespace
}  // namespace tab
