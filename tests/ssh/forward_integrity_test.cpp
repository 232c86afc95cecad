// Every byte through a local forward to the real sshd arrives, in order,
// in both directions: many payloads of random sizes, several connections
// at once, each compared byte for byte with what was sent.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "tests/ssh/ssh_test_support.h"

namespace ssh::testing {
namespace {

using wire::SshForwardConfig;
using wire::SshForwardKind;
using ssh_fixture::Sshd;

// What a client asks of the target in the first bytes it sends.
enum class Mode : char {
  Source = 's',  // send `size` bytes made from `seed`, then close
  Echo = 'e',    // send back everything until the client's end of stream, then close
};
struct Header {
  Mode mode;
  std::uint32_t seed;
  std::uint32_t size;
};
constexpr std::size_t HEADER_BYTES = 9;

std::vector<char> payload(std::uint32_t seed, std::uint32_t size) {
  std::vector<char> bytes(size);
  std::mt19937 random(seed);
  for (char& b : bytes) b = static_cast<char>(random());
  return bytes;
}

bool send_all(int fd, const char* data, std::size_t size) {
  for (std::size_t off = 0; off < size;) {
    const ssize_t n = ::send(fd, data + off, size - off, MSG_NOSIGNAL);
    if (n <= 0) return false;
    off += static_cast<std::size_t>(n);
  }
  return true;
}

bool recv_exactly(int fd, char* data, std::size_t size) {
  for (std::size_t off = 0; off < size;) {
    const ssize_t n = ::recv(fd, data + off, size - off, 0);
    if (n <= 0) return false;
    off += static_cast<std::size_t>(n);
  }
  return true;
}

// What a client got: the bytes, and whether the peer's end of stream came.
struct Received {
  std::vector<char> bytes;
  bool ended = false;
};

// Everything until the peer's end of stream (or 120 s without a byte).
Received recv_to_end(int fd) {
  timeval limit{120, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  Received out;
  char buffer[65536];
  ssize_t n = 0;
  while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) out.bytes.insert(out.bytes.end(), buffer, buffer + n);
  out.ended = n == 0;
  return out;
}

// The target behind the forward, a thread per connection. At teardown it
// cuts the connections still open: one whose end of stream the forward
// lost would otherwise hold its thread, and the test, forever.
class Target {
 public:
  Target() : listener_(ssh_fixture::listen_on_loopback(port_)) {
    acceptor_ = std::thread([this] {
      for (int fd; (fd = ::accept(listener_, nullptr, nullptr)) >= 0;) {
        std::lock_guard lock(mutex_);
        open_.insert(fd);
        served_.emplace_back([this, fd] {
          serve(fd);
          // Closed under the lock, so that teardown never cuts a reused number.
          std::lock_guard closing(mutex_);
          open_.erase(fd);
          ::close(fd);
        });
      }
    });
  }
  ~Target() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    acceptor_.join();
    {
      std::lock_guard lock(mutex_);
      for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& t : served_) t.join();
  }
  std::uint16_t port() const { return port_; }

 private:
  static void serve(int fd) {
    char head[HEADER_BYTES];
    if (recv_exactly(fd, head, sizeof head)) {
      std::uint32_t seed = 0, size = 0;
      std::memcpy(&seed, head + 1, 4);
      std::memcpy(&size, head + 5, 4);
      if (static_cast<Mode>(head[0]) == Mode::Source) {
        const std::vector<char> bytes = payload(seed, size);
        send_all(fd, bytes.data(), bytes.size());
      } else {
        char buffer[20000];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
          if (!send_all(fd, buffer, static_cast<std::size_t>(n))) break;
        }
      }
    }
  }

  std::uint16_t port_ = 0;
  int listener_ = -1;
  std::thread acceptor_;
  std::mutex mutex_;
  std::set<int> open_;
  std::vector<std::thread> served_;
};

// One exchange through the forward; what the client got back. The target
// sends a Source payload to a client that keeps its sending side open (a
// download), and echoes an Echo payload that the client sends while it
// reads, ending it with a half-close (an upload).
Received exchange(std::uint16_t port, const Header& header, const std::vector<char>& sent) {
  const int fd = ssh_fixture::connect_loopback(port);
  if (fd < 0) return {};
  // A forward that stops taking bytes fails the upload rather than holding it.
  timeval limit{120, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  char head[HEADER_BYTES];
  head[0] = static_cast<char>(header.mode);
  std::memcpy(head + 1, &header.seed, 4);
  std::memcpy(head + 5, &header.size, 4);
  Received got;
  if (send_all(fd, head, sizeof head)) {
    if (header.mode == Mode::Source) {
      got = recv_to_end(fd);
    } else {
      std::thread writer([&] {
        send_all(fd, sent.data(), sent.size());
        ::shutdown(fd, SHUT_WR);
      });
      got = recv_to_end(fd);
      // The end of stream comes only after the writer's half-close; without
      // it, the writer may still be stuck in a send that this ends.
      if (!got.ended) ::shutdown(fd, SHUT_RDWR);
      writer.join();
    }
  }
  ::close(fd);
  return got;
}

// Sizes around the buffer and packet sizes on the way, and random ones up
// to a few MiB.
std::vector<std::uint32_t> payload_sizes(std::mt19937& random, std::size_t count) {
  std::vector<std::uint32_t> sizes = {0, 1, 4095, 4096, 8191, 8192, 8193, 32768, 32769, 65536, 1 << 20};
  std::uniform_int_distribution<std::uint32_t> small(0, 70000), large(0, 6u << 20);
  while (sizes.size() < count) sizes.push_back(sizes.size() % 3 == 0 ? large(random) : small(random));
  return sizes;
}

TEST(ForwardIntegrityTest, EveryByteArrivesInBothDirectionsForManyPayloadsAtOnce) {
  Sshd sshd(ssh_fixture::one_host_key("ed25519"));
  Target target;
  const std::uint16_t local = ssh_fixture::free_port();
  Peer peer;
  auto config = host_config(sshd, key_auth(Sshd::client_key_text("ed25519")), sshd.host_fingerprint("ed25519"));
  config.forwards = {SshForwardConfig{std::nullopt, SshForwardKind::Local, "127.0.0.1", local, "127.0.0.1",
                                      target.port()}};
  PooledConnection conn(config, peer.services());
  ASSERT_TRUE(connect_now(conn).generation);
  ASSERT_TRUE(ssh_fixture::wait_loopback_listening(local));

  const std::uint32_t seed = std::random_device{}();
  SCOPED_TRACE("random seed " + std::to_string(seed));
  std::mt19937 random(seed);
  const std::vector<std::uint32_t> sizes = payload_sizes(random, 48);
  constexpr std::size_t CLIENTS = 6;
  std::mutex mutex;
  std::vector<std::string> failures;
  std::vector<std::thread> clients;
  for (std::size_t c = 0; c < CLIENTS; ++c) {
    clients.emplace_back([&, c] {
      for (std::size_t i = c; i < sizes.size() * 2; i += CLIENTS) {
        const Header header{i % 2 == 0 ? Mode::Source : Mode::Echo, seed + static_cast<std::uint32_t>(i),
                            sizes[i / 2]};
        const std::vector<char> expected = payload(header.seed, header.size);
        const Received received = exchange(local, header, expected);
        const std::vector<char>& got = received.bytes;
        if (got == expected && received.ended) continue;
        std::size_t first = 0;
        while (first < got.size() && first < expected.size() && got[first] == expected[first]) ++first;
        std::lock_guard lock(mutex);
        failures.push_back(std::string(header.mode == Mode::Source ? "download" : "echo") + " of " +
                           std::to_string(header.size) + " bytes: got " + std::to_string(got.size()) +
                           ", first difference at " + std::to_string(first) +
                           (received.ended ? "" : ", and no end of stream within 120 s"));
      }
    });
  }
  for (std::thread& t : clients) t.join();
  for (const std::string& f : failures) ADD_FAILURE() << f;
  EXPECT_EQ(peer.count("ssh:port_forward_error"), 0u);
}

}  // namespace
}  // namespace ssh::testing
