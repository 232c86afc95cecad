#pragma once

// Whether the server a test started is the one listening on its port.
//
// A fixture picks a free port, then starts a server on it. In between,
// another test's server can take the port: ours then fails to bind, while a
// probe of the port reaches the other server. A fixture that asks the kernel
// who holds the listening socket cannot be fooled that way.

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace port_owner {

// A loopback port nobody listens on right now.
inline std::uint16_t free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket for a free port failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
                     ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
  ::close(fd);
  if (!bound) throw std::runtime_error("bind to a free loopback port failed");
  return ntohs(address.sin_port);
}

// Inodes of the IPv4 sockets listening on `port` (any local address).
inline std::set<std::string> listening_inodes(std::uint16_t port) {
  std::set<std::string> inodes;
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the column names
  char wanted[8];
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    const bool on_port = local.size() > 5 && local.compare(local.size() - 5, 5, wanted) == 0;
    if (on_port && state == "0A") inodes.insert(inode);
  }
  return inodes;
}

inline pid_t parent_of(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("PPid:", 0) == 0) return static_cast<pid_t>(std::stol(line.substr(5)));
  }
  return 0;
}

inline bool descends_from(pid_t pid, pid_t root) {
  for (int depth = 0; pid > 1 && depth < 64; ++depth, pid = parent_of(pid)) {
    if (pid == root) return true;
  }
  return false;
}

inline bool holds_any(pid_t pid, const std::set<std::string>& inodes) {
  const std::string fd_dir = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = ::opendir(fd_dir.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(dir)) {
    char target[64];
    const std::string link = fd_dir + "/" + entry->d_name;
    const ssize_t size = ::readlink(link.c_str(), target, sizeof target - 1);
    if (size <= 0) continue;
    const std::string text(target, static_cast<std::size_t>(size));
    // "socket:[12345]"
    if (text.rfind("socket:[", 0) == 0 && inodes.count(text.substr(8, text.size() - 9)) > 0) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// True when `root`, or a process descended from it, listens on `port`.
inline bool listens(pid_t root, std::uint16_t port) {
  const std::set<std::string> inodes = listening_inodes(port);
  if (inodes.empty() || root <= 0) return false;
  // Servers that exec in place hold the socket themselves; only others need the walk over every process.
  if (holds_any(root, inodes)) return true;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    if (pid > 0 && descends_from(pid, root) && holds_any(pid, inodes)) {
      found = true;
      break;
    }
  }
  ::closedir(proc);
  return found;
}

enum class Start { listening, ended, timed_out };

// Waits until the child `pid`, or a process descended from it, listens on
// `port`. A child that ends first is reaped and reported as ended.
inline Start wait_child_listening(pid_t pid, std::uint16_t port, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (listens(pid, port)) return Start::listening;
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return Start::ended;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return Start::timed_out;
}

struct Server {
  pid_t pid;
  std::uint16_t port;
};

// Starts a server with `spawn(port)` on a free port and returns once that
// server itself listens there. A start that ends early (another program took
// the port first) moves to a new port, up to 5 times; one that neither ends
// nor listens within 60 s is stopped. `name` and `log()` name a start that fails.
inline Server start_on_free_port(const std::function<pid_t(std::uint16_t)>& spawn,
                                 const std::function<void(pid_t)>& stop, const std::string& name,
                                 const std::function<std::string()>& log) {
  for (int attempt = 1;; ++attempt) {
    const std::uint16_t port = free_port();
    const pid_t pid = spawn(port);
    const Start start = wait_child_listening(pid, port, std::chrono::seconds(60));
    if (start == Start::listening) return {pid, port};
    if (start == Start::timed_out) {
      stop(pid);
      throw std::runtime_error(name + " did not listen on port " + std::to_string(port) + " within 60 s: " + log());
    }
    if (attempt == 5) throw std::runtime_error(name + " ended at start: " + log());
  }
}

}  // namespace port_owner
