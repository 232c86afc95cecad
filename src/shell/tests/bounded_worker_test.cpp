/*
 * Checks that a worker runs its jobs in order, refuses jobs once its queue is full and finishes
 * the queued ones before its destructor returns. The results are plain variables without a lock,
 * because the tests read them only after the worker's scope has ended.
 */
#include "shell/bounded_worker.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

namespace shell {
namespace {

TEST(BoundedWorker, RunsJobsInOrder) {
  std::vector<int> order;
  std::promise<void> done;
  {
    BoundedWorker worker("test-worker");
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(worker.post([&order, i] { order.push_back(i); }));
    ASSERT_TRUE(worker.post([&done] { done.set_value(); }));
    done.get_future().wait();
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(BoundedWorker, RefusesJobsBeyondTheLimitAndRunsTheRestBeforeStopping) {
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  std::promise<void> running;
  int ran = 0;
  {
    BoundedWorker worker("test-worker");
    // Holds the thread at the gate, so that nothing posted afterwards can leave the queue while it
    // is being filled.
    ASSERT_TRUE(worker.post([&, gate] {
      running.set_value();
      gate.wait();
    }));
    running.get_future().wait();  // the first job left the queue and blocks the thread
    for (std::size_t i = 0; i < BoundedWorker::kMaxPending; ++i) {
      ASSERT_TRUE(worker.post([&ran] { ++ran; })) << i;
    }
    // The blocked job no longer counts as pending, so exactly kMaxPending jobs fit behind it and
    // this one is refused. Were it run all the same, ran would end one too high.
    EXPECT_FALSE(worker.post([&ran] { ++ran; }));
    release.set_value();
  }
  EXPECT_EQ(ran, static_cast<int>(BoundedWorker::kMaxPending));
}

}  // namespace
}  // namespace shell
