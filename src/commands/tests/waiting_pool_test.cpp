#include "commands/waiting_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "lib/tests/test_env.h"

namespace {

using commands::WaitingPool;

// Jobs that wait until released, counting how many have started.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t started = 0;
  bool open = false;

  WaitingPool::Job job() {
    return [this] {
      std::unique_lock lock(mutex);
      ++started;
      changed.notify_all();
      changed.wait(lock, [this] { return open; });
    };
  }
  // False when fewer than `count` jobs started in a long while: a hang, not a speed check.
  bool wait_started(std::size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, lib::testing::kProgressWait, [&] { return started >= count; });
  }
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

// Posts one gated job per thread; true once every thread is inside one.
bool occupy_every_thread(WaitingPool& pool, Gate& gate) {
  for (std::size_t i = 0; i < WaitingPool::kThreads; ++i) {
    auto job = gate.job();
    if (!pool.post(job)) return false;
  }
  return gate.wait_started(WaitingPool::kThreads);
}

TEST(WaitingPool, WaitingJobsRunSideBySide) {
  Gate gate;
  WaitingPool pool;
  EXPECT_TRUE(occupy_every_thread(pool, gate));
  gate.release();
}

TEST(WaitingPool, RefusesPastTheWaitingLimitAndKeepsTheJob) {
  Gate gate;
  WaitingPool pool;
  ASSERT_TRUE(occupy_every_thread(pool, gate));
  for (std::size_t i = 0; i < WaitingPool::kMaxWaiting; ++i) {
    auto job = gate.job();
    ASSERT_TRUE(pool.post(job)) << i;
  }
  auto refused = gate.job();
  EXPECT_FALSE(pool.post(refused));
  EXPECT_TRUE(static_cast<bool>(refused));
  gate.release();
  EXPECT_TRUE(gate.wait_started(WaitingPool::kThreads + WaitingPool::kMaxWaiting));
}

}  // namespace
