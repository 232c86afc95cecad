/*
 * Runs one io_context on a pool of threads. The work guard keeps run() from returning while the
 * queue is empty, so the workers stay until the destructor ends them.
 */
#include "lib/async_runtime.h"

#include <pthread.h>

#include <algorithm>

namespace lib {

AsyncRuntime::AsyncRuntime() : work_(asio::make_work_guard(context_)) {
  // hardware_concurrency may return 0 when the count is unknown; without a worker no task would
  // ever run.
  const unsigned count = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < count; ++i) {
    workers_.emplace_back([this] {
      pthread_setname_np(pthread_self(), "tolmo-async");
      context_.run();
    });
  }
}

AsyncRuntime::~AsyncRuntime() {
  work_.reset();
  // Handlers still queued are not waited for. The joins must follow, since destroying a joinable
  // std::thread terminates the process.
  context_.stop();
  for (std::thread& worker : workers_) worker.join();
}

}  // namespace lib
