/*
 * Runs posted jobs on a fixed set of threads. post() queues under the mutex and wakes one thread;
 * work() takes the oldest job and runs it unlocked, so others can post or start meanwhile.
 * Shutdown sets stopping_, which work() checks before the queue, then joins.
 */
#include "commands/waiting_pool.h"

#include <pthread.h>

namespace commands {

WaitingPool::WaitingPool() {
  threads_.reserve(kThreads);
  for (std::size_t i = 0; i < kThreads; ++i) threads_.emplace_back([this] { work(); });
}

WaitingPool::~WaitingPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

bool WaitingPool::post(Job& job) {
  {
    std::lock_guard lock(mutex_);
    if (waiting_.size() >= kMaxWaiting) return false;
    waiting_.push_back(std::move(job));
  }
  wake_.notify_one();
  return true;
}

void WaitingPool::work() {
  pthread_setname_np(pthread_self(), "tolmo-waiting");
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return;
    Job job = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    job();
    // Destroys the job's captures before relocking; a captured destructor that called post() would
    // otherwise deadlock on mutex_.
    job = nullptr;
    lock.lock();
  }
}

}  // namespace commands
