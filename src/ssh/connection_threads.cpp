#include "ssh/connection_threads.h"

#include <openssl/crypto.h>

#include <cstdio>
#include <vector>

namespace ssh {

namespace {

// How long the process waits at exit for its connections to close.
constexpr std::chrono::seconds CONNECTION_EXIT_LIMIT{5};

}  // namespace

ConnectionThreads::ConnectionThreads() {
  // libcrypto registers its exit handler on its first initialisation, which
  // otherwise happens inside the first connect, after this object exists.
  // Registered here, before construction completes, that handler runs after
  // this destructor, so the connections end while libcrypto still stands.
  OPENSSL_init_crypto(0, nullptr);
}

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
