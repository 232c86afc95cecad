#include "ssh/connection_threads.h"

#include <openssl/crypto.h>

#include <cstdio>
#include <vector>

namespace ssh {

namespace {

// How long the process waits at exit for its connections to close.
constexpr std::chrono::seconds CONNECTION_EXIT_LIMIT{5};

// libcrypto frees its global state in an exit handler that it registers on
// its first real initialisation, often inside the first connect: after the
// registry exists, so that handler would run before the registry's
// destructor, while the connections still close. Even registered earlier,
// it would run under a connection that outlives the exit limit. The process
// ends right after it anyway, so libcrypto is told, as the program loads and
// before anything initialises it, to register none: its state then stays
// for as long as any thread may use it.
[[maybe_unused]] const bool LIBCRYPTO_KEPT_AT_EXIT = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

}  // namespace

ConnectionThreads& ConnectionThreads::instance() {
  static ConnectionThreads threads;
  return threads;
}

ConnectionThreads::~ConnectionThreads() {
  if (!close_all(CONNECTION_EXIT_LIMIT)) {
    std::fprintf(stderr, "[ssh] connections still running at exit after %lld s\n",
                 static_cast<long long>(CONNECTION_EXIT_LIMIT.count()));
  }
}

std::uint64_t ConnectionThreads::started(std::function<void()> close) {
  std::lock_guard lock(mutex_);
  const std::uint64_t id = next_id_++;
  running_.emplace(id, std::move(close));
  return id;
}

void ConnectionThreads::ended(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  running_.erase(id);
  if (running_.empty()) all_ended_.notify_all();
}

bool ConnectionThreads::close_all(std::chrono::milliseconds limit) {
  std::vector<std::function<void()>> closes;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, close] : running_) closes.push_back(close);
  }
  // Outside the lock: a closing thread may end and deregister meanwhile.
  for (const auto& close : closes) close();
  std::unique_lock lock(mutex_);
  return all_ended_.wait_for(lock, limit, [&] { return running_.empty(); });
}

}  // namespace ssh
