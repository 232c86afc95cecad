/*
 * Connects to the SSH agent named by SSH_AUTH_SOCK and asks it how many keys it holds.
 * connect_agent returns a socket with time limits set, and agent_identity_count makes one request
 * and reads one answer on such a descriptor, leaving it open. Failures come back as an AgentError
 * with a readable reason.
 */
#include "ssh/agent_socket.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace ssh {
namespace {

constexpr std::uint8_t REQUEST_IDENTITIES = 11;
constexpr std::uint8_t IDENTITIES_ANSWER = 12;
// A local agent that does not answer in this time is treated as broken.
constexpr int AGENT_TIMEOUT_SECONDS = 10;

// A stream socket may deliver an answer in parts, so this reads until length bytes have arrived;
// end of stream before that is a failure.
bool read_exactly(int fd, void* into, std::size_t length) {
  auto* out = static_cast<std::uint8_t*>(into);
  while (length > 0) {
    const ssize_t n = ::read(fd, out, length);
    if (n <= 0) return false;
    out += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

// Relies on errno being zero before the reads: end of stream does not set it, so zero means the
// agent hung up.
std::string read_failure() { return errno != 0 ? std::strerror(errno) : "the agent closed the connection"; }

}  // namespace

std::variant<AgentSocket, AgentError> connect_agent() {
  const char* path = std::getenv("SSH_AUTH_SOCK");
  if (path == nullptr || *path == '\0') return AgentError{"SSH_AUTH_SOCK is not set"};
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must be shorter than the field, as strcpy below also writes the terminating zero.
  if (std::strlen(path) >= sizeof address.sun_path) return AgentError{"SSH_AUTH_SOCK names a path that is too long"};
  std::strcpy(address.sun_path, path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return AgentError{std::strerror(errno)};
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // Saved because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (error == ENOENT) return AgentError{std::string("SSH_AUTH_SOCK names nothing: ") + path};
    return AgentError{std::string(path) + ": " + std::strerror(error)};
  }
  // The limit applies to each single read or send, not to the exchange as a whole.
  timeval limit{AGENT_TIMEOUT_SECONDS, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  return AgentSocket{fd};
}

std::variant<std::size_t, AgentError> agent_identity_count(int fd) {
  // A message is a 4-byte big-endian length and then that many bytes; here the length is 1, for
  // the type byte alone.
  const std::array<std::uint8_t, 5> request{0, 0, 0, 1, REQUEST_IDENTITIES};
  // MSG_NOSIGNAL turns a closed connection into an error return instead of a SIGPIPE that could
  // end the process.
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
    return AgentError{std::strerror(errno)};
  }
  errno = 0;
  std::uint32_t length = 0;
  if (!read_exactly(fd, &length, sizeof length)) return AgentError{read_failure()};
  length = ntohl(length);
  // The whole answer is read, so the socket goes on to libssh clean; only
  // the count is needed here.
  if (length < 5 || length > 256 * 1024) return AgentError{"malformed answer from the agent"};
  // The length is at least 5 here, one type byte and a 4-byte count, so the accesses below stay
  // inside body.
  std::string body(length, '\0');
  if (!read_exactly(fd, body.data(), length)) return AgentError{read_failure()};
  if (static_cast<std::uint8_t>(body[0]) != IDENTITIES_ANSWER) return AgentError{"the agent refused to list its keys"};
  std::uint32_t count = 0;
  std::memcpy(&count, body.data() + 1, sizeof count);
  return static_cast<std::size_t>(ntohl(count));
}

}  // namespace ssh
