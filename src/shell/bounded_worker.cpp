/*
 * Feeds a single thread from a mutex-guarded queue; shutdown finishes the jobs already queued.
 */
#include "shell/bounded_worker.h"

#include <pthread.h>

namespace shell {

// thread_ is declared last, so the mutex, queue and flag exist before run() starts.
BoundedWorker::BoundedWorker(std::string thread_name)
    : thread_name_(std::move(thread_name)), thread_([this] { run(); }) {}

BoundedWorker::~BoundedWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

bool BoundedWorker::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    // Counts waiting jobs only; the one running has already left the queue.
    if (jobs_.size() >= kMaxPending) return false;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
  return true;
}

void BoundedWorker::run() {
  pthread_setname_np(pthread_self(), thread_name_.c_str());
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Empty here means stopping.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Runs unlocked, so a job may itself call post().
    job();
  }
}

}  // namespace shell
